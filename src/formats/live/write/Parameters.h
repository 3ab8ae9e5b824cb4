// The parameter elements that devices and mixers are made of, each target taking the next free id.
#pragma once

#include "formats/live/write/SetValues.h"

namespace trell::AbletonWriter {

struct ParameterMaker {
    int64_t& next;  // the next free id

    // An element with a fresh `Id`, holding `LockEnvelope` 0.
    XmlElement target(XmlElement parent, std::string_view name) const;
    XmlElement onOff(XmlElement parent, std::string_view name, bool on) const;
    XmlElement floatParam(XmlElement parent, std::string_view name, double value, double min, double max) const;
    void mpe(XmlElement parent) const;
    // What a device begins with, from `LomId` to `MpePitchBendUsesTuning`, and for one of Live's own devices (not a
    // plug-in, a mixer or a sequencer) its `OverwriteProtectionNumber`.
    void deviceHead(XmlElement device, bool on, bool expanded, bool showPresetName, bool ownDevice = false) const;
};

// The grid of a clip, a clip's notes or a sample: one sixteenth.
void grid(XmlElement parent, std::string_view name, bool snap);
void grid(PrintedChildren& printed, std::string_view name, bool snap);
// A 4/4 time signature.
void timeSignature(XmlElement parent);
void timeSignature(PrintedChildren& printed);

}  // namespace trell::AbletonWriter

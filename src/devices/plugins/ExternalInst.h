// Hardware instruments, to and from Live's device, Logic's plug-in state and the extension record of a DAWproject.
// `track` is the name that the warnings give.
#pragma once

#include "devices/plugins/MIDIDestinations.h"
#include "devices/stock/Notes.h"
#include "model/ExtValue.h"
#include "model/Plugin.h"
#include "platform/Xml.h"

namespace trell::ExternalInst {

using StockFX::Warn;

inline constexpr int midiChannels = 16;
inline constexpr int highestProgram = 127;  // and bank

// A warning that names the track.
std::string noteOn(std::string_view track, std::string_view text);

// Live

struct LiveRouting {
    std::string target;
    std::string upper;  // the two lines that Live displays
    std::string lower;

    bool operator==(const LiveRouting&) const = default;
};

struct LiveRoutings {
    LiveRouting midi;
    LiveRouting audio;
};

// What is missing or malformed keeps its default.
ExternalInstrument fromLive(XmlElement device, double sampleRate);
LiveRoutings liveTargets(const ExternalInstrument& instrument, const Warn& warn, std::string_view track);
void liveWarnings(const ExternalInstrument& instrument, const Warn& warn, std::string_view track);

// DAWproject

ExtValue extEntry(const ExternalInstrument& instrument);
std::optional<ExternalInstrument> fromExt(const ExtValue& entry);
// A linear gain in thousandths of a decibel.
int64_t mdb(double gain);

// Logic

inline constexpr std::string_view mark = "MELCTSPP2IxE";

std::optional<ExternalInstrument> fromLogic(ByteView state);
// Which MIDI output of this computer the instrument's port is.
Endpoint logicEndpoint(const ExternalInstrument& instrument, const Warn& warn, std::string_view track);
void logicWarnings(const ExternalInstrument& instrument, const Warn& warn, std::string_view track);
Bytes logicState(const ExternalInstrument& instrument, const Endpoint& endpoint);
// The input gain in Logic's steps.
int gainDb(const ExternalInstrument& instrument);

}  // namespace trell::ExternalInst

// What a MIDI clip's envelopes are written from: the clip's own controller lanes, and the parts of the track's lanes
// that fall within the clip.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/live/write/SetLosses.h"
#include "model/Project.h"
#include "platform/Xml.h"

namespace trell::AbletonWriter {

// The identity of a MIDI controller lane.
struct LaneKey {
    AutoKind kind;
    int ch;
    std::optional<int> cc;
    auto operator<=>(const LaneKey&) const = default;
};
LaneKey laneKey(const Automation& lane);

// A clip on the arrangement, with the length it is written with.
struct ClipSpan {
    double start;
    double length;
};

// The slot of Live's controller targets that the lane drives: 0 pitch bend, 1 channel pressure, a controller's number
// and 2; none for another lane.
std::optional<int> controllerSlot(const Automation& lane);
std::vector<std::vector<AutomationPtr>> trackMidiSlices(const std::vector<AutomationPtr>& lanes,
                                                        const std::vector<ClipSpan>& spans);
bool laneOutside(const Automation& lane, const std::vector<ClipSpan>& spans);

// The clip's envelopes, from its own lanes and the `extra` parts of its track's, onto the track's controller
// targets by slot; gives the lanes written and their points, and counts those left out.
struct ClipEnvelopesWritten {
    int64_t lanes = 0;
    int64_t points = 0;
};
ClipEnvelopesWritten clipEnvelopes(XmlElement clipElement, const MidiClip& clip,
                                   const std::map<int, std::string>& targets, const std::vector<AutomationPtr>& extra,
                                   SetLosses& losses);

}  // namespace trell::AbletonWriter

// Track automation: the lanes of the written channels become automation events, merged into the "*Automation"
// holder sequence that the project already has for each channel object.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/logic/format/ProjectData.h"
#include "model/Track.h"

namespace trell::Logic::LogicAutomation {

using Warn = std::function<void(std::string)>;

// One written track, under its name as it stands in the ProjectData ("Stereo Out" for the master).
struct TrackLanes {
    std::string name;
    ChannelPtr channel;
};

struct Written {
    int64_t lanes = 0;
    int64_t points = 0;
};

// The lane kinds this writer carries; every other lane is reported as not written.
bool writes(AutoKind kind);

Written addAutomation(LogicProjectData& data, const std::vector<TrackLanes>& tracks, const Warn& warn);

// The Logic value of a model value: fader units for volume, 0-127 around 64 for pan, 0 or 1 for mute.
double value(AutoKind kind, double x);
// The 16-byte events of one lane.
std::vector<Bytes> laneEvents(const Automation& lane, uint16_t id);

}  // namespace trell::Logic::LogicAutomation

// Which notes of a track its gate chops, and moving those to a track of their own.
#pragma once

#include "passes/tracker/TrackTarget.h"

namespace trell::Tracker {

// Beats. The end is infinite for a stretch that the lane never closes.
struct OpenStretch {
    double start;
    double end;
};

using Stretches = std::vector<OpenStretch>;

// Where the gate's lane has it switched on, in time order. None when it has no lane.
std::optional<Stretches> openStretches(const Channel& channel, const PluginPtr& gate);

// How many of the notes lie inside the stretches. Unusable when none does, or one lies across an edge.
enum class Coverage { all, some, unusable };
Coverage coverageOf(const Track& track, const Stretches& open);

// The new track has the notes inside the stretches, the gate without its lane, and a copy of everything else.
TrackPtr splitGate(const TrackTarget& on, const PluginPtr& gate, const Stretches& open);

}  // namespace trell::Tracker

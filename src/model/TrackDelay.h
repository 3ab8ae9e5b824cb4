// A track's delay played in what the track plays, for a target that holds no delay of its own.
#pragma once

#include <set>

#include "model/Project.h"

namespace trell {

// Moves the track's arrangement clips, their notes and lanes, and the lanes of its channel by `ms` milliseconds at
// the song's tempo. Nothing is dropped: what would start before the song's start starts at it. Gives how many notes
// that was. A clip or lane that `seen` holds is not moved again, and what is moved joins it.
int64_t playDelay(Track& track, double ms, const TempoMap& tempo, std::set<Serial>& seen);

}  // namespace trell

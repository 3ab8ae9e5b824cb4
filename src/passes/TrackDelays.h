// Track delays, where the target holds none: played in the clips and lanes of the tracks they delay.
#pragma once

#include "model/DAWFormat.h"
#include "model/Project.h"

namespace trell::TrackDelays {

// Live keeps every track's delay, Logic Pro an instrument track's; every other delay is played. A group's delay, which
// delays all that the group holds, goes down to the tracks it holds.
void apply(Project& song, DAWFormat target);

}  // namespace trell::TrackDelays

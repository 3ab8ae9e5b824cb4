// Track delays, where the target holds none: played in the clips and lanes of the tracks they delay.
#pragma once

#include "model/Project.h"
#include "model/WriterHolds.h"

namespace trell::TrackDelays {

// The delays that the target keeps stay; every other delay is played. A group's delay, which delays all that the group
// holds, goes down to the tracks it holds.
void apply(Project& song, const WriterHolds& target);

}  // namespace trell::TrackDelays

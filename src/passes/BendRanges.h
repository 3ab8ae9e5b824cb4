// A pitch-bend range that a track's own MIDI set, on the way to a target that keeps none on a track: said, with what
// to set by hand.
#pragma once

#include "model/Project.h"
#include "model/WriterHolds.h"

namespace trell::BendRanges {

void note(Project& song, const WriterHolds& target);

}  // namespace trell::BendRanges

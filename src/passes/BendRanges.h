// The pitch-bend ranges that a track's own MIDI set, on the way to a target that keeps none on a track: said among the
// warnings, with what to set by hand; nothing where the track keeps the default range.
#pragma once

#include "model/Project.h"
#include "model/WriterHolds.h"

namespace trell::BendRanges {

void note(Project& song, const WriterHolds& target);

}  // namespace trell::BendRanges

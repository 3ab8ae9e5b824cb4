// Fits a song that the tracker engine built to its target: pitch bends, arpeggiators, gates and velocities. The to-do
// entries about them are rewritten to say what the target will really hold.
#pragma once

#include "model/Project.h"
#include "model/WriterHolds.h"

namespace trell::Tracker {

// Leaves a song from any other source alone. It runs once, before effects are mapped.
void prepare(Project& song, const WriterHolds& target);

}  // namespace trell::Tracker

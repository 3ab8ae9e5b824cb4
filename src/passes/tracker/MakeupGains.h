// The tracker engine's make-up gain after a Delay, which keeps the dry level that the source played, turned into what
// the writers know.
#pragma once

#include "model/Project.h"
#include "model/WriterHolds.h"

namespace trell::Tracker {

// Marks each such gain as part of its Delay; where the target's delay lowers the dry signal as its mix rises, the gain
// makes that good too. It runs on songs from any source, as the last pass before the song is written.
void prepareMakeupGains(Project& song, const WriterHolds& target);

}  // namespace trell::Tracker

// The MIDI tracks of an OctaMED song, which play hardware instruments, fitted to the target.
#pragma once

#include "model/Project.h"
#include "model/WriterHolds.h"

namespace trell::Tracker {

// Says which clip controller lanes the target leaves out, and tells Live where to set the instrument's channel.
void prepareExternalInstruments(Project& project, const WriterHolds& target);

}  // namespace trell::Tracker

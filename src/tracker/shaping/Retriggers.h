// A retriggered note as the repeated notes that it sounds like.
#pragma once

#include "tracker/model/PlayedNote.h"
#include "tracker/model/Record.h"
#include "tracker/shaping/ClipNote.h"

namespace trell::Tracker {

// One clip note for each strike; just one for a note that is not retriggered.
ClipNotes retrigger(const PlayedNote& note, Record& rec);

}  // namespace trell::Tracker

// Volume changes inside notes, which a MIDI note cannot hold. Each function takes the notes of one track.
#pragma once

#include "tracker/model/PlayedNote.h"
#include "tracker/model/Record.h"

namespace trell::Tracker {

// A note that fades to silence among others ends there, since no lane can fade it alone.
void endFaded(const NoteRefs& notes);

// The changes become the track's volume lane, or a tremolo where they switch on and off at a synced rate.
void levelsToLanes(Track& track, const NoteRefs& notes, Record& rec);

}  // namespace trell::Tracker

// In a tracker every note has its own pan, but a channel has just one. Notes that sound together with different pans
// are therefore sorted into voices, each of which gets a track.
#pragma once

#include "tracker/model/PlayedNote.h"
#include "tracker/model/Run.h"

namespace trell::Tracker {

inline constexpr int mostPanVoices = 8;  // for one instrument on one track

// Before the tracks are built.
void assignPanVoices(const Song& song, PlayedNotes& notes, Record& rec);

// After they are built: the notes' pans become lanes, where that is faithful.
void notePanLanes(PlayedNotes& notes, Record& rec);

}  // namespace trell::Tracker

// A pitch bend moves a whole track, so a note can keep its pitch curve only while it sounds alone.
#pragma once

#include "tracker/model/PlayedNote.h"
#include "tracker/model/Record.h"
#include "tracker/model/Song.h"

namespace trell::Tracker {

// Drops the curves that cannot stay. The glides of such a note become notes of their own, which follow it in the
// result. Every note must have an end.
PlayedNotes settleBends(const Song& song, PlayedNotes notes, Record& rec);

}  // namespace trell::Tracker

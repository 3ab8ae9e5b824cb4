// Plays a song's lines along its timeline into notes.
#pragma once

#include "tracker/model/PlayedNote.h"
#include "tracker/model/Record.h"
#include "tracker/model/Song.h"
#include "tracker/model/Timeline.h"

namespace trell::Tracker {

// Track by track, each in the order that its notes were struck. Every note has an end.
PlayedNotes collectNotes(const Song& song, const Timeline& timeline, Record& rec);

}  // namespace trell::Tracker

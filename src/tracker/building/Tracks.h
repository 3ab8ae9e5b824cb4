// The project's tracks, groups and returns, with their mixer settings and sends.
#pragma once

#include "tracker/model/PlayedNote.h"
#include "tracker/model/Run.h"

namespace trell::Tracker {

// The gain at the top of the mixer's volume scale, +3 dB.
inline constexpr double mixerVolumeMax = 1.4125375446227544;

// -1 to 1.
double mixerPan(const SongTrack& track);

// The gain that the song puts on the track besides its mixer's.
double headroomOf(const Song& song, const SongTrack& track);

// A sequencer track that plays several instruments or pan voices becomes a group with a track for each.
// Fills the record's `modelOf`.
NoteTracks buildTracks(const Run& run, PlayedNotes& notes);

}  // namespace trell::Tracker

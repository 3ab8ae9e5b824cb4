// Turns the played notes of one track into its clips, lanes and note devices.
#pragma once

#include "tracker/model/PlayedNote.h"
#include "tracker/model/Run.h"

namespace trell::Tracker {

void shapeTrack(const Run& run, Track& track, NoteRefs notes);

// Once the tracks have their effects and mixer lanes: the notes that moved to a track of their own for their
// arpeggiator play through copies of what the source track's other notes play through.
void routeArpeggioTracks(const Run& run);

}  // namespace trell::Tracker

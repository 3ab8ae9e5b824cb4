// Turns the played notes of one track into its clips, lanes and note devices.
#pragma once

#include "tracker/model/PlayedNote.h"
#include "tracker/model/Run.h"

namespace trell::Tracker {

void shapeTrack(const Run& run, Track& track, NoteRefs notes);

}  // namespace trell::Tracker

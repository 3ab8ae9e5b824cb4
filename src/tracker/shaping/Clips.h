// Lays a track's notes out in clips: one for each pattern it plays in, or for several while a note sounds across them.
#pragma once

#include "tracker/model/Run.h"
#include "tracker/shaping/BendLanes.h"
#include "tracker/shaping/ClipNote.h"

namespace trell::Tracker {

// `track` is the tracker track, whose muted slots get no clips and whose patterns give them their colours.
std::vector<MidiClipPtr> makeClips(const Run& run, int track, ClipNotes notes, const TrackBend& bend);

}  // namespace trell::Tracker

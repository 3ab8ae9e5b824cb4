// Playing the clip launcher onto the timeline.
#pragma once

#include "model/Project.h"

namespace trell {

// For a song with launcher clips in its scenes and no arrangement: lays the scenes end to end, each with a marker, its
// looped clips repeating to fill it. Returns false, having changed nothing, for any other song.
bool scenesToTimeline(Project& song, double minSceneBeats);

}  // namespace trell

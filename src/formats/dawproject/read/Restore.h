// The restore passes, in the order they run: each takes its round-trip record out of the song and puts back what
// this system's writer changed to fit the format.
#pragma once

#include "files/ZipReader.h"
#include "formats/dawproject/read/Timeline.h"

namespace trell::DAWprojectReader {

void restoreLaneOriginals(Project& song, const LaneIds& laneIDs, const TrackIds& trackById);
void restoreSendRoutes(Project& song, const SendIds& sendIDs, const TrackIds& trackById);
void restoreTwins(Project& song, const ZipReader& zip);
void restoreStock(Project& song);
void restoreExternal(Project& song);
void restoreSamplerAudio(Project& song, const TrackIds& trackById);
void restoreDrumPads(Project& song, const TrackIds& trackById);

}  // namespace trell::DAWprojectReader

// New instrument and audio tracks, cloned into the seed: the channel object, the strip it drives (from a pool that
// grows as needed), the arrange and track-list rows, and the drummer state of the row; and where each track's row
// stands in the arrange.
#pragma once

#include <map>
#include <utility>

#include "formats/logic/format/ProjectData.h"
#include "formats/logic/write/Infra.h"
#include "formats/logic/write/StripPool.h"

namespace trell::Logic::LogicSynth {

// Refuses a song of `written` tracks, `added` of which are new, when the project's channel objects cannot number
// them all: each new one takes the next number after the newest.
void checkTrackRoom(LogicProjectData& data, int64_t added, int64_t written);
void synthesizeAVTracks(LogicProjectData& data, int64_t instruments, int64_t audio, const LogicInfra& infra,
                        LogicIdGen& ids);
std::map<int64_t, int64_t> audioTrackArrangePositions(const LogicProjectData& data);
std::map<int64_t, std::pair<int64_t, uint32_t>> instrumentArrangePositions(const LogicProjectData& data);

}  // namespace trell::Logic::LogicSynth

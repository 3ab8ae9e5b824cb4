// Track and region colours as Logic numbers them: an index of its palette, from 1.
#pragma once

#include <optional>

#include "formats/logic/format/ProjectData.h"

namespace trell::Logic {

// By written track name; the first object of a name takes the colour.
int64_t setTrackColors(LogicProjectData& data, const std::vector<std::pair<std::string, std::optional<int>>>& colours);
// One index for each MIDI region and each audio region, in the order they were written; `audioRegions` holds the file
// and the region number within it of each audio region.
int64_t setRegionColors(LogicProjectData& data, const std::vector<std::optional<int>>& midi,
                        const std::vector<std::optional<int>>& audio,
                        const std::vector<std::pair<int64_t, int64_t>>& audioRegions);

}  // namespace trell::Logic

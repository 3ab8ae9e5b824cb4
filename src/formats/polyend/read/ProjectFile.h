// project.mt and the pattern files, with the migrations of older versions.
#pragma once

#include "formats/polyend/format/Records.h"

namespace trell::PolyendReader {

inline constexpr int64_t projectFileBytes = 1'048'576;

Proj parseProject(ByteView bytes);
std::optional<Pat> parsePattern(ByteView bytes, const Proj& project, const Slots& slots);
// An entry for every pattern of the playlist; one that is missing or damaged plays empty.
Patterns loadPatterns(const Path& folder, const Proj& project, const Slots& slots, Facts& facts);

// 128 empty steps.
std::vector<Step> emptyTrack();

}  // namespace trell::PolyendReader

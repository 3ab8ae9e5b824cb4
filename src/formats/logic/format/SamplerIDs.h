// The plug-in identifiers under which a song holds Logic's own samplers: the reader gives them, the writer places by
// them.
#pragma once

#include <string_view>

namespace trell::Logic {

inline constexpr std::string_view samplerID = "logic.Sampler", quickSamplerID = "logic.QuickSampler";

}  // namespace trell::Logic

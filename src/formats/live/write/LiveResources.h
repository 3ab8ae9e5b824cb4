// Where the files of Live's own resources are: in an installed Live 12, or in the kit's stand-in for them.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "base/Path.h"

namespace trell::AbletonWriter {

inline constexpr std::string_view appResources = "Contents/App-Resources";
inline constexpr std::string_view defaultSetPath = "Builtin/Templates/DefaultLiveSet.als";
inline constexpr std::string_view simplerPreset = "Core Library/Defaults/Instruments/Simpler.adv";
inline constexpr std::string_view eq8Preset = "Core Library/Defaults/Audio Effects/EQ Eight.adv";
// A Core Library set whose first Drum Rack has pads, relative to "Core Library".
inline constexpr std::string_view drumRackDemoSet = "Lessons/Drum Rack Demo/Drum Rack Demo.als";

// The default sets of the installed Live 12 applications, by path in ascending order.
std::vector<Path> installedTemplates();

// The stand-in's default set, which the build generates; it may be missing.
Path standInTemplate();
// Whether the file is one of the stand-in's.
bool isStandIn(const Path& file);

// The installed Live 12's default set that sorts last, else the stand-in's. Fails when there is neither.
Path findTemplate();

// A file by its path inside App-Resources: beside the given template first, then in the installed Live 12
// applications, the last sorting first, then in the stand-in.
std::optional<Path> findResource(const std::optional<Path>& templateFile, std::string_view relative);

}  // namespace trell::AbletonWriter

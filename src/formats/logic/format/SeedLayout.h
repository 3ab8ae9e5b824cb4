// The files of the Logic writer's seed folder, and the mark of a folder that this project generates.
#pragma once

#include <string_view>

namespace trell::Logic::SeedLayout {

inline constexpr std::string_view folderName = "LogicSeeds";
inline constexpr std::string_view infraFile = "infra.json";
inline constexpr std::string_view baseFolder = "mixed_base";
inline constexpr std::string_view projectDataFile = "ProjectData";
inline constexpr std::string_view metaDataFile = "MetaData.plist";
inline constexpr std::string_view projectInfoFile = "ProjectInformation.plist";

// A generated folder holds this file. Seeds saved by Logic itself do not.
inline constexpr std::string_view generatedMark = "GENERATED";

}  // namespace trell::Logic::SeedLayout

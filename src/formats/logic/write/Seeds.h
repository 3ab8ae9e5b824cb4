// The seed project that the Logic writer patches, and the record templates it clones, from the kit's resources.
#pragma once

#include <optional>

#include "base/Path.h"
#include "formats/logic/write/Infra.h"

namespace trell::Logic {

struct Seeds {
    Bytes projectData;
    Bytes metaData;
    std::optional<Bytes> projectInfo;
    LogicInfra infra;
    // Made by this project's generator rather than saved by Logic: nobody has seen Logic open a project built on it.
    bool generated = false;
};

// The seed folder in the kit's resources; fails when this build has none.
Path seedsDir();
Seeds loadSeeds(const Path& folder = seedsDir());

}  // namespace trell::Logic

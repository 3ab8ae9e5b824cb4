/*
 * Finds the seed folder among the program's resources and reads its files into memory as one Seeds
 * value. The infra file serves as the sign that the folder is there, and of the files read just
 * the project info may be missing.
 */
#include "formats/logic/write/Seeds.h"

#include "base/ConversionError.h"
#include "formats/logic/format/SeedLayout.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"

namespace trell::Logic {

Path seedsDir() {
    const Path folder = resourceFolder() / std::string(SeedLayout::folderName);
    if (!isRegularFile(folder / std::string(SeedLayout::infraFile))) {
        throw ConversionError("Logic export resources (" + folder.string() + ") are missing from this build",
                              "LogicWriter-42");
    }
    return folder;
}

Seeds loadSeeds(const Path& folder) {
    const Path base = folder / std::string(SeedLayout::baseFolder);
    Seeds seeds;
    try {
        seeds.projectInfo = readFile(base / std::string(SeedLayout::projectInfoFile));
    } catch (const std::exception&) {
        seeds.projectInfo.reset();  // optional
    }
    // Outside the try block, so a failure to read this or a later file reaches the caller.
    seeds.projectData = readFile(base / std::string(SeedLayout::projectDataFile));
    seeds.metaData = readFile(base / std::string(SeedLayout::metaDataFile));
    const Bytes infra = readFile(folder / std::string(SeedLayout::infraFile));
    seeds.infra = LogicInfra::parse(asText(infra));
    // The mark counts by its presence; its content is not read.
    seeds.generated = pathExists(folder / std::string(SeedLayout::generatedMark));
    return seeds;
}

}  // namespace trell::Logic

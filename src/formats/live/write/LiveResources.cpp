#include "formats/live/write/LiveResources.h"

#include <algorithm>

#include "base/ConversionError.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"

namespace trell::AbletonWriter {
namespace {

bool isFile(const Path& file) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(file, ignored);
}

// The App-Resources folder of a default set: three components up.
std::optional<Path> resourcesOf(const Path& templateFile) {
    // "R/Builtin/Templates/DefaultLiveSet.als" has four components and gives "R"; with three,
    // nothing would be left to name the folder.
    if (std::distance(templateFile.begin(), templateFile.end()) < 4) return std::nullopt;
    return templateFile.parent_path().parent_path().parent_path();
}

}  // namespace

std::vector<Path> installedTemplates() {
    std::vector<Path> found;
    for (const Path& folder : {Path("/Applications"), homeFolder() / "Applications"}) {
        std::error_code failed;
        // With the error code, a folder that does not exist gives an empty loop instead of an
        // exception.
        for (const auto& entry : std::filesystem::directory_iterator(folder, failed)) {
            const std::string name = entry.path().filename().string();
            if (!name.starts_with("Ableton Live 12") || !name.ends_with(".app")) continue;
            Path candidate = entry.path() / appResources / defaultSetPath;
            if (isFile(candidate)) found.push_back(std::move(candidate));
        }
    }
    // Compares path text, not versions: a copy under "/Users" sorts after one in "/Applications",
    // and so is preferred by the callers that take the last.
    std::ranges::sort(found, [](const Path& a, const Path& b) { return a.native() < b.native(); });
    return found;
}

Path standInTemplate() { return resourceFolder() / "live" / defaultSetPath; }

// The closing slash keeps a sibling folder such as "live2" from matching.
bool isStandIn(const Path& file) { return file.native().starts_with((resourceFolder() / "live").native() + "/"); }

Path findTemplate() {
    const std::vector<Path> installed = installedTemplates();
    if (!installed.empty()) return installed.back();
    if (isFile(standInTemplate())) return standInTemplate();
    throw ConversionError(
        "Ableton Live 12 is not installed (its DefaultLiveSet.als template is needed to write .als files): looked in "
        "/Applications");
}

std::optional<Path> findResource(const std::optional<Path>& templateFile, std::string_view relative) {
    std::vector<Path> candidates;
    if (templateFile) candidates.push_back(*templateFile);
    const std::vector<Path> installed = installedTemplates();
    candidates.insert(candidates.end(), installed.rbegin(), installed.rend());
    candidates.push_back(standInTemplate());
    for (const Path& candidate : candidates) {
        // Only the template's location counts here, and a candidate lacking the file passes the
        // search on, so two files may come from different installations.
        const auto resources = resourcesOf(candidate);
        if (resources && isFile(*resources / relative)) return *resources / relative;
    }
    return std::nullopt;
}

}  // namespace trell::AbletonWriter

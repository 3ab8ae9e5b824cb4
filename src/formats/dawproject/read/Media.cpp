#include "formats/dawproject/read/Media.h"

#include "base/Limits.h"
#include "base/MediaBudget.h"
#include "files/FileNames.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"

namespace trell::DAWprojectReader {

std::optional<Path> ArchiveMedia::path(const std::string& path, bool external) {
    if (external || path.starts_with("/")) {
        // An external file is the feature; it must still be a plain file.
        const Path local(path);
        return isRegularFile(local) ? std::optional(local) : std::nullopt;
    }
    if (const auto known = unpacked_.find(path); known != unpacked_.end()) return known->second;
    if (!zip_.entries().contains(path) || failures_.contains(path)) return std::nullopt;
    const Path folder = work_ / "media" / std::to_string(unpacked_.size());
    // A name no file system holds costs this clip or sampler nothing: it is shortened.
    std::string name = fittingFileName(lastComponent(path));
    if (name.empty()) name = safeFileName(fileName(Path(path)), 120);
    if (!MediaBudget::used()) {
        unpacked_[path] = folder / name;
        return folder / name;
    }
    try {
        createFolders(folder);
        zip_.extract(path, folder / name, Limits::inflatedMediaBytes);
    } catch (const WriteFailure&) {
        throw;
    } catch (const std::exception& error) {
        // Once for each entry, however many clips and zones play it.
        failures_.emplace(path, error.what());
        return std::nullopt;
    }
    unpacked_[path] = folder / name;
    return folder / name;
}

}  // namespace trell::DAWprojectReader

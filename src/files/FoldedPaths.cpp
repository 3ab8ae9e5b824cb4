/*
 * Walks an absolute path down from its root and replaces a component that doesn't exist as spelled
 * by the folder's entry of equal folded name. Listings are kept in the object, so files added
 * later to a listed folder are not found by folding.
 */
#include "files/FoldedPaths.h"

#include "platform/FileSystem.h"
#include "platform/Unicode.h"

namespace trell {

std::optional<Path> FoldedPaths::find(const Path& path) {
    if (isRegularFile(path)) return path;
    if (!path.is_absolute()) return std::nullopt;
    Path reached = path.root_path();
    for (const Path& component : path.relative_path()) {
        const Path exact = reached / component;
        // The exact spelling wins, so of "Kick.wav" and "kick.wav" side by side the one asked for
        // is taken.
        if (component == "." || component == ".." || pathExists(exact)) {
            reached = exact;
            continue;
        }
        const auto& names = listing(reached);
        const auto found = names.find(Unicode::folded(component.string()));
        if (found == names.end()) return std::nullopt;
        reached = found->second;
    }
    return isRegularFile(reached) ? std::optional(reached) : std::nullopt;
}

const std::map<std::string, Path>& FoldedPaths::listing(const Path& folder) {
    const auto [entry, isNew] = listings_.try_emplace(folder);
    if (isNew) {
        for (const Path& item : listFolder(folder)) entry->second.try_emplace(Unicode::folded(fileName(item)), item);
    }
    return entry->second;
}

}  // namespace trell

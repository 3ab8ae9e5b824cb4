/*
 * Resolves output paths by hand and refuses those that must not be written. walk and step call
 * each other: walk goes through a path by components, step follows a link by walking its target,
 * and both share the Links map of one resolve. newOutput checks a given path, while freePath looks
 * for a free name through UniqueNames.
 */
#include "files/Safety.h"

#include <fmt/core.h>

#include <algorithm>
#include <map>
#include <optional>

#include "base/ConversionError.h"
#include "base/Text.h"
#include "files/FileNames.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/Random.h"

namespace trell::Safety {
namespace {

// What each link met so far resolves to. None while it is being followed, which is how a loop shows.
using Links = std::map<Path, std::optional<Path>>;

Path walk(Path prefix, const Path& path, Links& links);

Path step(const Path& prefix, const std::string& name, Links& links) {
    if (name == ".") return prefix;
    // The prefix is resolved already, so ".." after a link leads to the parent of the link's
    // target.
    if (name == "..") return prefix.parent_path();
    const Path candidate = prefix / name;
    std::error_code notALink;
    const Path target = std::filesystem::read_symlink(candidate, notALink);
    // A name that doesn't exist fails here too and is kept as it is, so output not yet made can be
    // resolved.
    if (notALink) return candidate;
    // The empty entry goes in before the target is walked. With links a to b and b to a, the
    // second meeting with a finds none and returns a itself, which ends the recursion.
    const auto [link, isNew] = links.try_emplace(candidate);
    if (isNew) link->second = walk(prefix, target, links);
    return link->second.value_or(candidate);
}

Path walk(Path prefix, const Path& path, Links& links) {
    if (path.is_absolute()) prefix = "/";
    for (const std::string& name : split(path.native(), '/')) prefix = step(prefix, name, links);
    return prefix;
}

bool liesInside(const Path& path, std::string_view folderEnding) {
    const auto folders = split(lowerASCII(path.parent_path().native()), '/');
    return std::ranges::any_of(folders, [&](const std::string& name) { return name.ends_with(folderEnding); });
}

void refuseInsidePackage(const Path& path) {
    if (liesInside(path, ".logicx")) {
        throw ConversionError::refusal("Refusing to write inside a Logic project: " + path.string(), "Audio-151");
    }
    if (liesInside(path, ".app")) {
        throw ConversionError::refusal("Refusing to write inside an application bundle: " + path.string(), "Audio-154");
    }
}

void refuseTaken(const Path& path) {
    if (nameIsTaken(path)) {
        throw ConversionError::refusal("Refusing to overwrite existing file: " + path.string(), "Audio-158");
    }
}

}  // namespace

Path newOutput(const Path& path) {
    const Path expanded = withoutTrailingSlash(expandTilde(path));
    const Path resolved = resolve(expanded);
    // Both forms are checked, as a link can lead into a package from outside it.
    refuseInsidePackage(expanded);
    refuseInsidePackage(resolved);
    refuseTaken(expanded);
    refuseTaken(resolved);
    return resolved;
}

Path resolve(const Path& path) {
    std::error_code ignored;
    Links links;
    return walk(std::filesystem::current_path(ignored), path, links);
}

Path freePath(const Path& path) {
    constexpr int lastNumber = 999;
    const Path wanted = withoutTrailingSlash(path);
    const std::string stem = fileStem(wanted), extension = wanted.extension().string();
    UniqueNames names;
    if (auto free = names.claimFile(wanted.parent_path(), stem, extension, lastNumber)) return *free;
    // With the plain name and 2 to 999 taken, six characters of a UUID join the stem.
    return names.claimFile(wanted.parent_path(), fmt::format("{} {}", stem, newUUID().substr(0, 6)), extension);
}

}  // namespace trell::Safety

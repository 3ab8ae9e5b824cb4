/*
 * Splits names and extensions off paths, first dropping any trailing slash, so a folder written
 * "Song.logicx/" still yields "logicx".
 */
#include "base/Path.h"

#include "base/Text.h"

namespace trell {

Path withoutTrailingSlash(const Path& path) { return path.has_filename() ? path : path.parent_path(); }

std::string fileName(const Path& path) { return withoutTrailingSlash(path).filename().string(); }

std::string fileStem(const Path& path) { return withoutTrailingSlash(path).stem().string(); }

std::string pathExtension(const Path& path) {
    const std::string extension = withoutTrailingSlash(path).extension().string();
    // Without an extension there is no dot to skip, and substr(1) would throw.
    return extension.empty() ? extension : extension.substr(1);
}

std::string lowerExtension(const Path& path) { return lowerASCII(pathExtension(path)); }

}  // namespace trell

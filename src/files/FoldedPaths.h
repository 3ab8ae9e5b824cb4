// Finding a file by a path that was written on a file system that ignores case and how accents are composed, as a
// Mac's does, on one that does not.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "base/Path.h"

namespace trell {

class FoldedPaths {
public:
    // The regular file at the path when there is one, else the one whose components equal the path's when folded.
    // Each folder is listed once.
    std::optional<Path> find(const Path& path);

private:
    // Folded name to the first entry of that name, in listing order.
    const std::map<std::string, Path>& listing(const Path& folder);

    std::map<Path, std::map<std::string, Path>> listings_;
};

}  // namespace trell

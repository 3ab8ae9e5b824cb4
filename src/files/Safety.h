// Deciding where output may go.
#pragma once

#include "base/Path.h"

namespace trell::Safety {

// The canonical path to write. Refuses one inside a Logic project or an application, and one that is taken.
Path newOutput(const Path& path);

// Absolute, with ".", ".." and symbolic links resolved as far as they can be.
Path resolve(const Path& path);

// The path itself if it is free, else "Song 2.als", "Song 3.als" and so on.
Path freePath(const Path& path);

}  // namespace trell::Safety

// Finding the songs in what the user drops or opens.
#pragma once

#include <optional>
#include <vector>

#include "base/Path.h"

namespace trellan::SongFolders {

// A song stands for itself. A folder is searched, leaving out hidden files and anything inside a "Backup" folder; a
// Logic project and a Polyend project count as one song each.
std::vector<trell::Path> songsIn(const trell::Path& path);

// The folder of a Polyend project that the path belongs to: the folder of its "project.mt", or the folder that holds
// one.
std::optional<trell::Path> polyendProject(const trell::Path& path);

}  // namespace trellan::SongFolders

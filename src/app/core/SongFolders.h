// Finding the songs in what the user drops or opens.
#pragma once

#include <vector>

#include "base/Path.h"

namespace trellan::SongFolders {

// A song stands for itself. A folder is searched, leaving out hidden files and anything inside a "Backup" folder; a
// Logic project and a Polyend project count as one song each.
std::vector<trell::Path> songsIn(const trell::Path& path);

}  // namespace trellan::SongFolders

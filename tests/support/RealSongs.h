// The songs that musicians saved in the real applications, which some tests compare with where they are at hand.
// Every such test finds them here alone, and skips where the folder it needs is not there.
#pragma once

#include "base/Path.h"

namespace trell {

// The folder that TRELL_SONGS names, where it is set and not empty, else the one the build names (TRELL_REAL_SONGS,
// the songs folder beside the project). It holds a folder for each application: `logic`, `live`, `reason`, ...
Path realSongsFolder();

}  // namespace trell

// Reads FastTracker 2 (.xm), Impulse Tracker (.it) and Scream Tracker 3 (.s3m) modules, told apart by their content.
#pragma once

#include "base/Path.h"
#include "model/Project.h"

namespace trell::TrackerSong {

// The samples that the song plays are written into a folder in `workDir`.
Project read(const Path& path, const Path& workDir);

}  // namespace trell::TrackerSong

// Reads OctaMED modules (MMD0 to MMD3), with their MIDI instruments.
#pragma once

#include "base/Path.h"
#include "model/Project.h"

namespace trell::MEDReader {

// The samples that the song plays are written into a folder in `workDir`.
Project read(const Path& path, const Path& workDir);

}  // namespace trell::MEDReader

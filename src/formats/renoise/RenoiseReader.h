// Reads Renoise songs (.xrns).
#pragma once

#include "base/Path.h"
#include "model/Project.h"

namespace trell::RenoiseReader {

// The samples that the song plays are written into a folder in `workDir`.
Project read(const Path& path, const Path& workDir);

}  // namespace trell::RenoiseReader

// Reads Reason songs (.reason, Reason 12 and later).
#pragma once

#include "base/Path.h"
#include "model/Project.h"

namespace trell::ReasonReader {

// Recordings are written as WAV files into `workDir`.
Project read(const Path& path, const Path& workDir);

}  // namespace trell::ReasonReader

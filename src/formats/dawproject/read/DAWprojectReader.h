// Reads any DAWproject archive into a song and, when the archive carries this system's round-trip records, puts back
// what its writer had to change.
#pragma once

#include "model/Project.h"

namespace trell::DAWprojectReader {

Project read(const Path& input, const Path& workDir);

}  // namespace trell::DAWprojectReader

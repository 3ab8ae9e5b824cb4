// Reads ProTracker and Soundtracker modules (.mod).
#pragma once

#include "base/Path.h"
#include "model/Project.h"

namespace trell::ModReader {

// `samples` is how samples are carried; "original" is the one choice. They are written into a folder in `workDir`.
Project read(const Path& path, const Path& workDir, const std::string& samples = "original");

}  // namespace trell::ModReader

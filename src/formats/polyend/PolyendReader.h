// Reads Polyend Tracker project folders: project.mt, the patterns, the instruments and their samples, played step by
// step into notes for the tracker engine.
#pragma once

#include <optional>

#include "model/Project.h"

namespace trell::PolyendReader {

// The project folder, given the folder or its project.mt; none for anything else.
std::optional<Path> projectFolder(const Path& item);

// Whether the item is a project whose project.mt has the tracker's header.
bool sniff(const Path& item);

// Without a work folder, no sample is written and the samplers have no audio.
Project read(const Path& item, const Path& workDir);

}  // namespace trell::PolyendReader

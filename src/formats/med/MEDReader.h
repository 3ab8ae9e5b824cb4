// Reads OctaMED modules (MMD0 to MMD3), with their MIDI instruments.
#pragma once

#include "base/Path.h"
#include "model/DAWFormat.h"
#include "model/Project.h"

namespace trell::MEDReader {

// The samples that the song plays are written into a folder in `workDir`.
Project read(const Path& path, const Path& workDir);

// Fits the MIDI tracks of a song read here to the target, before the engine's own preparation.
void prepare(Project& project, DAWFormat target);

}  // namespace trell::MEDReader

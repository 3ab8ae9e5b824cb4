// Writes Reason songs: a copy of the template song, with devices copied from the seeds and edited.
#pragma once

#include "base/Path.h"
#include "model/Project.h"

namespace trell::ReasonWriter {

// The seed folder: the kit's resources, where the build generates stand-in seeds.
Path seedsFolder();

// Returns what was written. Losses go to the song's warnings, not-carried items and to-do list. With a work folder,
// sample instruments play as rendered audio, and NN-XT patches of them are written beside the song.
Counts write(Project& song, const Path& output, const std::optional<Path>& workDir = std::nullopt);

}  // namespace trell::ReasonWriter

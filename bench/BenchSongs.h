// Songs that several benchmarks convert, written as DAWproject files.
#pragma once

#include "base/Path.h"

namespace trell {

// Tracks that each hold 64 clips and a volume lane of their own.
Path automatedTracks(const Path& path, int tracks);
// Instrument tracks, each with a clip of 16 notes and a volume lane of 16 points.
Path instrumentTracks(const Path& path, int tracks);

}  // namespace trell

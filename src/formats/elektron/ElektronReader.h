// Reads Elektron Digitakt II and Digitone II projects (.dt2prj, .dn2prj), and the older Digitakt's image that a
// .dt2prj can hold, into a song: sixteen tracks, a clip for each pass of a pattern, samplers for bundled samples, and
// the rest of the project in the "elektron" extension record.
#pragma once

#include "model/Project.h"

namespace trell::ElektronReader {

// Without a work folder no sample is extracted, and the samplers are left out.
Project read(const Path& file, const Path& workDir);

}  // namespace trell::ElektronReader

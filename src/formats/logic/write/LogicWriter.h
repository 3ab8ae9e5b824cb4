// Writes a song as a Logic project package. The writer patches the seed project of the kit's resources in named
// stages, checks that the result parses back byte for byte, builds the package in the work folder and moves it to
// the output as its last step: a failed run leaves nothing at the output.
#pragma once

#include "formats/logic/format/ProjectData.h"
#include "model/Project.h"

namespace trell::LogicWriter {

struct Options {
    std::optional<int64_t> sampleRate;  // Hz; none lets the writer choose
    std::string sampler = "quick";      // "quick" writes samplers as Quick Sampler, anything else as Sampler and EXS
    // Each drum machine becomes one track per pad, and no Drum Machine Designer.
    bool drumTracks = false;
};

Counts write(Project& song, const Path& output, const Path& workDir, const Options& options = {});

// Serialises, parses and serialises again; fails unless both give the same bytes.
Bytes roundTrip(const Logic::LogicProjectData& data, const char* failure, const char* code);

}  // namespace trell::LogicWriter

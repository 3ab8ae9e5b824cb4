// Logic's Sampler and Quick Sampler keep their sound outside the plug-in state: in an EXS instrument and its samples,
// inside the package or in the sampler libraries.
#pragma once

#include "model/Project.h"

namespace trell::LogicRead {

void readSamplers(Project& song, const Path& package);

struct SamplerRead {
    SamplerPtr sampler;
    std::string note;  // why there is none
};
SamplerRead samplerOf(const Path& package, ByteView state);

// The first instrument of the name in the user's library, then the system's.
std::optional<Path> libraryExs(const std::string& name);

}  // namespace trell::LogicRead

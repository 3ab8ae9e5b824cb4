// Samplers as Logic plays them: through its Sampler, which reads an EXS instrument and WAV samples from the package,
// or through its Quick Sampler, whose state names one sample. The files go into a staging folder laid out as the
// package's "Media" folder, and each sampler of a chain is replaced by the Logic plug-in that plays them.
#pragma once

#include <functional>
#include <set>

#include "model/Project.h"

namespace trell::Logic {

using NamedChannels = std::vector<std::pair<std::string, ChannelPtr>>;
// The track's name, the plug-in that is lost, the problem and the warning that says so.
using LoseFunction = std::function<void(const std::string&, const Plugin&, const std::string&, const std::string&)>;

struct SamplerFiles {
    // One for each track given: its own channel when it has no sampler, else a new one that holds only the chain.
    NamedChannels tracks;
    int64_t count = 0;
    // Paths inside the package's "Media" folder.
    std::vector<std::string> exsFiles;  // each instrument, then its samples
    std::vector<std::string> quickFiles;
};

struct SamplerRequest {
    Path output;  // the package, for its name
    Path stage;   // holds "Media/Sampler Instruments" and "Media/Samples" once written
    bool quick = false;
    std::function<void(std::string)> warn;
    LoseFunction lose;  // may be empty
};

// Throws when a folder, a sample or an instrument cannot be written; a sample that does not read back as a WAV file
// leaves its sampler out with a warning.
SamplerFiles samplerChannels(const NamedChannels& tracks, const std::set<std::string>& instrumentTracks,
                             const SamplerRequest& request);

// The text spelled in ASCII: other scripts in Latin letters, accents dropped, and what has no such spelling as "_".
std::string asciiName(std::string_view text);

}  // namespace trell::Logic

// The package around the ProjectData: its audio files and sampler files, MetaData.plist and ProjectInformation.plist,
// built in the work folder and moved to the output as the write's last step.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Path.h"
#include "formats/logic/write/Seeds.h"

namespace trell::LogicWriter {

// What goes into a package besides the ProjectData.
struct PackageFacts {
    int64_t addedTracks = 0;  // beyond the seed's own
    int64_t sampleRate = 44100;
    double bpm = 120;
    int numerator = 4, denominator = 4;
    std::string key;  // "A minor"; empty leaves the seed's
    // Paths inside "Media" of the sampler files staged in `staging` / "sampler-stage".
    std::vector<std::string> samplerInstruments, quickSamplers;
};
inline constexpr std::string_view samplerStage = "sampler-stage";
// Builds the package in `staging` and moves it to `output`, which must still be free.
// `audio` holds the package's audio files by name, with the files that move there.
void writePackage(const Bytes& projectData, const Logic::Seeds& seeds, const PackageFacts& facts, const Path& staging,
                  const Path& output, const std::vector<std::pair<std::string, Path>>& audio = {});

}  // namespace trell::LogicWriter

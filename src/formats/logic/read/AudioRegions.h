// Audio regions and the audio files they play.
#pragma once

#include "formats/logic/read/Regions.h"

namespace trell::LogicRead {

struct AudioInput {
    const std::vector<Placement>& placements;
    const std::set<int64_t>& takeFolders;
    const std::map<int, TrackPtr>& rowTracks;
    const Path& package;
    const std::vector<std::string>& metaPaths;
    const TempoMap& tempo;
};

void readAudioRegions(const std::vector<Logic::LRecord>& records, const AudioInput& input, Project& song);

// Inside the package, then where the metadata says, then in the Apple Loops folders, then by a search.
std::optional<Path> findAudio(const std::string& name, const Path& package, const std::vector<std::string>& metaPaths);
// The project's own places: inside the package, then where the metadata says.
std::optional<Path> ownAudio(const std::string& name, const Path& package, const std::vector<std::string>& metaPaths);
// A file of the name elsewhere: in the Apple Loops folders, then by a search around the package.
std::optional<Path> searchedAudio(const std::string& name, const Path& package);

}  // namespace trell::LogicRead

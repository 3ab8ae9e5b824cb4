// Writes a song as a Logic project package. The writer patches the seed project of the kit's resources in named
// stages, checks that the result parses back byte for byte, builds the package in the work folder and moves it to
// the output as its last step: a failed run leaves nothing at the output.
#pragma once

#include "formats/logic/format/ProjectData.h"
#include "formats/logic/write/Seeds.h"
#include "model/Project.h"

namespace trell::LogicWriter {

struct Options {
    std::optional<int64_t> sampleRate;  // Hz; none lets the writer choose
    std::string sampler = "quick";      // "quick" writes samplers as Quick Sampler, anything else as Sampler and EXS
    // Each drum machine becomes one track per pad, and no Drum Machine Designer.
    bool drumTracks = false;
};

Counts write(Project& song, const Path& output, const Path& workDir, const Options& options = {});

// Whether any position of the song lies past what Logic can hold.
bool beyondLogic(const Project& song);
inline constexpr double mostBeats = 1000000;

// What goes into a package besides the ProjectData.
struct PackageFacts {
    int64_t addedTracks = 0;  // beyond the seed's own
    int64_t sampleRate = 44100;
    double bpm = 120;
    int numerator = 4, denominator = 4;
    // Paths inside "Media" of the sampler files staged in `staging` / "sampler-stage".
    std::vector<std::string> samplerInstruments, quickSamplers;
};
inline constexpr std::string_view samplerStage = "sampler-stage";
// Builds the package in `staging` and moves it to `output`, which must still be free.
// `audio` holds the package's audio files by name, with the files that move there.
void writePackage(const Bytes& projectData, const Logic::Seeds& seeds, const PackageFacts& facts, const Path& staging,
                  const Path& output, const std::vector<std::pair<std::string, Path>>& audio = {});

// The song-level stages: tempo, signatures and markers.
void writeTempo(Logic::LogicProjectData& data, const Project& song);
void writeMeter(Logic::LogicProjectData& data, const Project& song);
void writeMarkers(Logic::LogicProjectData& data, Project& song);
// A marker name beyond Latin-1 is written with "?" and a warning.
void writeSongTiming(Logic::LogicProjectData& data, Project& song);

// Serialises, parses and serialises again; fails unless both give the same bytes.
Bytes roundTrip(const Logic::LogicProjectData& data, const char* failure, const char* code);

}  // namespace trell::LogicWriter

// The samples that a project file holds, and the samplers that play them on the tracks that use them.
#pragma once

#include "formats/elektron/read/Timing.h"
#include "model/Project.h"

namespace trell::ElektronReader {

// The parameters that a device's sampler takes from a sound, by parameter id.
struct SamplerParams {
    int tune, play, start, length, loop, atk, hold, dec, pan;
    std::optional<int> sus, rel, mode;
};

// None for a device without a sampler mapping.
const SamplerParams* samplerParams(std::string_view device);

// What song building hands over for each track.
struct TrackSound {
    std::optional<Sound> sound;
    KitTrack kitTrack;
    std::vector<size_t> sections;  // the sections in which the track has trigs
};

// Entry paths to the written files.
using SampleFiles = std::map<std::string, Path, std::less<>>;

// The first `most` names joined by ", ", and ", …" after them when there are more.
std::string firstOf(const std::vector<std::string>& names, size_t most);

// The last component of a path without its last extension.
std::string stem(std::string_view path);

// A sample that cannot be unpacked is left out, and a warning says why.
SampleFiles extractSamples(const Path& file, const std::vector<std::string>& paths, const Path& workDir,
                           std::vector<std::string>& warnings);

struct SoundSampler {
    SamplerPtr sampler;
    bool mapped;  // whether play mode, start, length and loop were applied
};
SoundSampler samplerForSound(std::string_view device, const Sound& sound, const Path& file);
bool sameSampler(const Sampler& a, const Sampler& b);

void addSamplers(Project& song, const Decoded& project, const std::vector<Section>& sections,
                 const std::vector<TrackSound>& sounds, const SampleFiles& files, int sampleTracks, bool extracted);

}  // namespace trell::ElektronReader

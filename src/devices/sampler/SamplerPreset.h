// The built-in sampler as a preset of the AUSampler Audio Unit, and the rules by which a sampler picks and plays its
// samples. A written preset carries the sampler's own fields beside the Audio Unit's tree, and only those are read.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "model/Sampler.h"

namespace trell::SamplerPreset {

// The AUSampler's component: type, subtype and manufacturer.
inline constexpr std::string_view subtypeID = "aumu:samp:appl";

// How the preset names one sample file: the path that the Audio Unit loads, its length in frames, and the text that
// the reader's resolver maps back to a file (the path when there is none).
struct SampleEntry {
    std::string path;
    int64_t frames = 0;
    std::optional<std::string> ref;
};

// `main` is the sampler's own sample, `zoneFiles` those of its zones, in order. UTF-8 XML.
Bytes preset(const Sampler& sampler, const SampleEntry& main, std::string_view name,
             const std::vector<SampleEntry>& zoneFiles);

// From a reference text to the file it names; none when there is no such file.
using Resolver = std::function<std::optional<Path>(const std::string& ref)>;

// Null when the bytes are not a preset that this system wrote, or its sample cannot be resolved. Zones whose sample
// cannot be resolved are left out, and each gets a line in `notes` when it is given.
SamplerPtr sampler(ByteView preset, const Resolver& resolve, std::vector<std::string>* notes = nullptr);

// One sampler for each sample: the sampler itself when it has no zones, else copies without zones, the first with
// the sampler's own sample and then one with each zone's.
std::vector<SamplerPtr> zoneList(const SamplerPtr& sampler);
// The same copies; none for a sampler without zones.
std::vector<SamplerPtr> zoneCopies(const Sampler& sampler);

bool fullRange(const Sampler& sampler);
// Whether the sampler plays the note. Velocities count from 1.
bool inRange(const Sampler& sampler, int key, int velocity);
// The linear gain at which the sampler plays a velocity: 1 at 127.
double velGain(const Sampler& sampler, int velocity);

struct Tuning {
    int coarse;   // semitones
    double fine;  // cents, to a hundredth
};
Tuning tuneSplit(double semitones);

}  // namespace trell::SamplerPreset

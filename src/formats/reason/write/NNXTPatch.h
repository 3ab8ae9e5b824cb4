// NN-XT patches (.sxt) written beside a Reason song, with copies of their samples: the song cannot hold a sampler's
// files, so the user loads the patch by hand.
#pragma once

#include <set>

#include "base/Bytes.h"
#include "base/Path.h"
#include "files/FileNames.h"
#include "model/Sampler.h"

namespace trell::ReasonSXT {

struct Zone {
    int64_t sample;
    int64_t frames;
    int keyLo, keyHi, velLo, velHi, root, tune;
    int64_t start;
    std::optional<int64_t> end;
    bool loop;
    int64_t loopStart;
    std::optional<int64_t> loopEnd;
    int mode;  // 0 forward once, 1 looping, 4 reversed
    int64_t level;
};

struct Patch {
    std::string name;
    std::vector<Path> samples;
    std::vector<Zone> zones;
};

// dB to an NN-XT zone level: 0 dB is 0, +12 dB is 842.
int64_t levelValue(double decibels);

struct VelocityMatch {
    double median;                                // the level offset for the median note
    std::vector<std::pair<int, double>> offsets;  // by velocity, ascending
};
VelocityMatch velOffset(const Sampler& sampler, std::vector<int> velocities);

Bytes sxtBytes(const Patch& patch, const Path& base);

struct Written {
    Path patch;  // empty when no zone could be written
    std::vector<std::string> losses;
    int64_t zones = 0;
};
// The patch for a sampler, beside the song, named after the instrument. `carryDB` is taken off every zone's level.
Written instrument(const SamplerPtr& sampler, std::string_view name, const Path& song, UniqueNames& used,
                   const std::vector<int>& velocities, double carryDB);

}  // namespace trell::ReasonSXT

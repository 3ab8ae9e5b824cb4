// Turns a parsed module into a project: played row by row, shaped into the engine's song, and built by the engine.
#pragma once

#include "base/Path.h"
#include "formats/module/Player.h"
#include "model/Project.h"
#include "tracker/model/Song.h"

namespace trell::TrackerSong {

// Keys that map to one sample with one offset, in key order.
struct KeyRun {
    int sample;
    int first;
    int last;
    int offset;
};

// By instrument; only runs whose sample has audio.
std::vector<std::vector<KeyRun>> sampleEntries(const Module& module);

// The volume envelope as a sampler's, and the level of its peak. `tick` is in seconds.
std::pair<std::optional<Tracker::SamplerEnvelope>, double> adsr(const std::optional<Env>& env,
                                                                std::optional<double> fade, double tick);

// The engine's song of what was played, with the channels that play notes, ascending.
std::pair<Tracker::Song, std::vector<int>> song(const Module& module, Played& played);

// Samples go into a folder of `workDir` named after the format.
Project build(const Module& module, const Path& path, const Path& workDir);

}  // namespace trell::TrackerSong

// Measures the pitch of a module's samples, looks for one recording rate that explains most of them, and plans for
// each sample a retuning and a shift of its keys. Samples of ProTracker modules were often recorded at odd rates.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/PeriodDetector.h"

namespace trell::ModTune {

// The rate at which period 428, key 60, plays.
inline constexpr double referenceRate = 8287.136915887852;

struct Entry {
    std::string name;
    int ft;  // eighths of a semitone
    std::vector<int> x;
    bool played;
};

struct Analysis {
    std::string kind = "none";  // "pitched", "chord" or "none"
    double L = 0;               // period in samples
    double dip = 0;
    int partial = 1;  // the strongest, 1 to 4
    double m = 0;     // the pitch as a fractional key
    double h = 0;     // cents from the nearest key
};

struct Retune {
    double cents;
    int shift;        // semitones, of the sampler's root and the notes' keys
    std::string why;  // "in tune", "own" or "song"
};

struct Plan {
    std::optional<double> rate;  // of the song's samples; 0 is in tune as played
    double share = 0;
    std::map<int, Retune> retunes;  // by sample, only those that need one
    std::vector<Analysis> analyses;
};

using KeyRanges = std::map<int, std::pair<int, int>>;

int rootPartial(std::span<const int> values, double period);
std::vector<Analysis> analyse(const std::vector<Entry>& entries);
std::pair<std::optional<double>, double> songRate(const std::vector<Entry>& entries,
                                                  const std::vector<Analysis>& analyses);
Plan plan(const std::vector<Entry>& entries, const KeyRanges& keys);

}  // namespace trell::ModTune

// Finding the period of a pitched sound, by how little it differs from itself one period later.
#pragma once

#include <optional>
#include <span>

namespace trell::ModTune {

struct Cycle {
    double period;  // in samples, above 0
    double dip;     // the normalised difference there: 0 for a sound that repeats exactly
};

// At any scale. None for fewer than 600 samples, or without a clear period.
std::optional<Cycle> cycle(std::span<const int> samples);

}  // namespace trell::ModTune

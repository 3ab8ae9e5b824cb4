// The small conversions of value that all device translators share.
#pragma once

#include <span>

#include "base/Numbers.h"

namespace trell::StockFX {

inline double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// A switch as a stored number.
inline double flag(bool on) { return on ? 1 : 0; }

// Integers within ±1e9; what is not finite gives 0. Halves go to the even neighbour in a code, upward in a whole
// number.
inline constexpr int largestWhole = 1'000'000'000;
inline int code(double value) { return clampToInteger(roundHalfEven(finiteOr(value, 0)), -largestWhole, largestWhole); }
inline int whole(double value) { return clampToInteger(roundHalfUp(finiteOr(value, 0)), -largestWhole, largestWhole); }

// A stored choice as an index from 0 to `top`.
inline int idx(double value, int top) { return std::min(top, std::max(0, code(value))); }
// The entry that a stored choice picks.
inline double choice(std::span<const double> entries, double value) {
    return entries[idx(value, static_cast<int>(entries.size()) - 1)];
}

// The index of the first of the nearest entries; 0 when there is none.
inline int nearest(std::span<const double> entries, double value) {
    int best = 0;
    for (int i = 1; i < std::ssize(entries); ++i) {
        if (std::abs(entries[i] - value) < std::abs(entries[best] - value)) best = i;
    }
    return best;
}

// Decibels with a floor, so that silence stays a finite setting.
inline constexpr double silentLevel = -240;
inline double level(double gain) { return gain > 1e-12 ? dbFromGain(gain) : silentLevel; }
// The gain of a level, which stays finite however absurd the level is.
inline double finiteGain(double decibels) { return gainFromDB(std::clamp(decibels, -2000.0, 2000.0)); }

}  // namespace trell::StockFX

// The audible band. A neutral filter frequency at one of its ends means that the filter is off.
#pragma once

#include "devices/stock/Notes.h"

namespace trell::StockFX {

inline constexpr double lowestHertz = 20, highestHertz = 20000;

inline bool cutsLows(double hertz) { return hertz > 20.5; }
inline bool cutsHighs(double hertz) { return hertz < 19999; }

inline double clampAudible(Notes& notes, double hertz, std::string_view name) {
    return notes.clamp(hertz, lowestHertz, highestHertz, name);
}

}  // namespace trell::StockFX

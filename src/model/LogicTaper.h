// Logic's fader law. A stored value is a fader value (90 is unity gain, 127 the top) in 8.24 fixed point.
#pragma once

#include <cstdint>

namespace trell::LogicTaper {

inline constexpr double fixedPointOne = 1 << 24;
inline constexpr uint32_t unity = 0x5A000000;
inline constexpr uint32_t fullScale = 0x7F000000;

// A square law, except that -18, -6 and +6 dB have stored values of their own.
double gain(double fader);
inline double gainOfFixed(uint32_t stored) { return gain(stored / fixedPointOne); }

// The fader's top, in dB, and as the gain it reads back as.
inline constexpr double topDB = 6;
inline double topGain() { return gainOfFixed(fullScale); }

uint32_t fixed(double gain);
inline double fader(double gain) { return fixed(gain) / fixedPointOne; }

// The stored value of a level typed in tenths of a decibel.
uint32_t tableEntry(int tenths);

}  // namespace trell::LogicTaper

// Reason's mixer, the same for reading and for writing: the laws of its levels and pans, and the parameters that hold
// them in a channel's PARM and in automation lanes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "base/Numbers.h"

namespace trell::Reason {

// A fader's level by a cube law: 734 is unity and 1000 the top.
inline constexpr double faderUnity = 734;
inline constexpr int64_t faderTop = 1000;
inline double gainOfLevel(double level) { return std::pow(std::max(level, 0.0) / faderUnity, 3); }
inline int64_t faderValue(double gain) {
    if (!(gain > 0)) return 0;
    return std::min<int64_t>(clampToInteger<int64_t>(roundHalfEven(std::cbrt(gain) * faderUnity), 0, faderTop),
                             faderTop);
}
// The top as a linear gain, +8.06 dB.
inline double faderTopGain() { return gainOfLevel(static_cast<double>(faderTop)); }
inline double faderTopDB() { return 60 * std::log10(static_cast<double>(faderTop) / faderUnity); }

// A pan from -100 (left) to 100.
inline double panOfValue(double value) { return std::clamp(value / 100, -1.0, 1.0); }
inline int64_t panValue(double pan) { return clampToInteger<int64_t>(roundHalfEven(pan * 100), -100, 100); }

// A send's level by a cube law: 100 is unity and 127 the top.
inline double sendGain(double level) { return std::pow(level / 100, 3); }
inline int64_t sendLevel(double gain) {
    return gain <= 0 ? 0 : std::min<int64_t>(clampToInteger<int64_t>(roundHalfEven(std::cbrt(gain) * 100)), 127);
}

// The master section's FX sends, and so the returns that a song can have.
inline constexpr int fxSends = 8;

// An FX return has no level or mute of its own beside its send: they play on a Gain Tool that closes the return's
// chain, the last device before the Master Section's return input. The tool's gain is the return's level in dB, and
// a muted return's tool is at its silent setting, which is also how such a tool reads back.
inline constexpr std::string_view gainToolType = "se.propellerheads.GainTool";
struct ReturnLevel {
    double volume = 1;
    bool mute = false;
};
inline bool atUnity(const ReturnLevel& level) { return !level.mute && std::abs(level.volume - 1) <= 1e-9; }
inline double returnToolDB(const ReturnLevel& level) {
    return level.mute || !(level.volume > 0) ? silentDB : dbFromGain(level.volume);
}
inline ReturnLevel returnLevelOf(double toolDB) {
    return toolDB <= silentDB ? ReturnLevel{.volume = 1, .mute = true} : ReturnLevel{.volume = gainFromDB(toolDB)};
}

// A mixer channel's PARM: the one-byte mute and solo, and for each FX send k from 0 whether it is on, its level and
// whether it is taken before the fader; the four-byte level and pan. The master section's level is four-byte too.
namespace MixerParm {
inline constexpr int mute = 1;
inline constexpr int solo = 2;
inline constexpr int level = 6;
inline constexpr int pan = 7;
constexpr int sendOn(int k) { return 43 + 3 * k; }
constexpr int sendLevel(int k) { return sendOn(k) + 1; }
constexpr int sendPreFader(int k) { return sendOn(k) + 2; }
inline constexpr int masterLevel = 8;
}  // namespace MixerParm

// The parameters that a mixer's automation lanes name.
namespace MixerLane {
inline constexpr int level = 103;
inline constexpr int pan = 10;
inline constexpr int mute = 12;
inline constexpr int masterLevel = 7;
}  // namespace MixerLane

}  // namespace trell::Reason

// What the tests of built-in devices share.
#pragma once

#include "base/Text.h"
#include "devices/stock/LiveTranslation.h"
#include "devices/stock/LogicTranslation.h"
#include "support/Testing.h"

namespace trell::StockFX {

using Lines = std::vector<std::string>;

// Tests work out their figures from these values; 120 BPM makes a beat half a second.
inline constexpr LiveContext usualSong{.sampleRate = 48000, .bpm = 120, .suite = true};

// The returned function keeps a reference, so `lines` must outlive it.
inline Warn into(Lines& lines) {
    return [&lines](const std::string& line) { lines.push_back(line); };
}

inline Params byPath(const LiveValues& values) {
    Params numbers;
    // A repeated path keeps its last value.
    for (const LiveValue& value : values) numbers[trimmed(value.path, "=")] = value.number();
    return numbers;
}

// `actual` may hold more keys.
inline void expectValues(const Params& actual, const Params& expected) {
    for (const auto& [key, value] : expected) {
        // Leaves this function alone, before `at` could throw; the calling test goes on.
        ASSERT_TRUE(actual.contains(key)) << key;
        EXPECT_NEAR(actual.at(key), value, 1e-4 * std::max(std::abs(value), 1.0)) << key;
    }
}

}  // namespace trell::StockFX

// Reason's Alligator, a pattern gate, as a hard tremolo in time with the song: its high-pass band is gated with the
// filter off, and the dry signal lies under it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "model/Plugin.h"

namespace trell::ReasonFX {

// By the value of the "Resolution" control.
inline constexpr std::array gatorSteps{0.5, 1.0 / 3, 0.25, 1.0 / 6, 0.125};  // beats
inline constexpr std::array gatorResNames{"1/8", "1/8T", "1/16", "1/16T", "1/32"};

// A pattern that opens the gate for half a step at regular distances.
struct GatorPattern {
    int period;         // steps
    int value;          // of the "Pattern" control
    int baseShift;      // the step that is open when "Shift" is 0
    double correction;  // dB, added to the gate's level
    const char* name;
};

inline constexpr std::array<GatorPattern, 3> gatorPatterns{{
    {1, 0, 0, 0, "every step"},
    {2, 3, 1, -1.22, "every 2nd step"},
    {4, 1, 2, -1.22, "every 4th step"},
}};

inline constexpr const char* gatorAccentNote =
    "the Alligator's every-step pattern accents its steps (each hit -0.7 … +0.9 dB around the gate's level)";

using GatorControls = std::vector<std::pair<std::string, int>>;

// The controls that are the same for every gate.
const GatorControls& gatorFixed();

struct GatorGate {
    GatorPattern pattern;
    int resolution;
    int shift;
    int gateVolume;
    int dryVolume;

    bool accentsSteps() const { return pattern.period == 1; }
    // The fixed ones, then those of this gate.
    GatorControls controls() const;
};

// None when no Alligator can play the tremolo.
std::optional<GatorGate> gatorGate(const Stock::Params& tremolo);

}  // namespace trell::ReasonFX

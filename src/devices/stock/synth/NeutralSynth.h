// The codes in the parameters of the kind "synth".
#pragma once

#include <string_view>
#include <utility>

#include "devices/stock/Schema.h"
#include "devices/stock/Values.h"

namespace trell::StockSynth {

namespace Engine {
inline constexpr int plain = 0, sync = 1, wavetable = 2, fm = 3;
}

namespace Wave {
inline constexpr int saw = 0, square = 1, triangle = 2, sine = 3, noise = 4;
}

namespace FilterMode {
inline constexpr int lowPass = 0, highPass = 1, bandPass = 2, notch = 3, peak = 4;
}

// A row of a table from one side's codes to the other's. The LFO shapes, 0 to 6, exist only as the hub of such tables.
using CodePair = std::pair<int, int>;

// What the writers read: a value that is not finite counts as 0.
class SynthView {
public:
    explicit SynthView(const StockFX::ParamView& params) : params_(params) {}

    double operator[](std::string_view key) const { return StockFX::finiteOr(params_[key], 0); }
    int whole(std::string_view key) const { return StockFX::whole(params_[key]); }
    bool on(std::string_view key) const { return (*this)[key] >= 0.5; }

    // In semitones above oscillator 1.
    double osc2Pitch() const { return (*this)["osc2_semi"] + (*this)["osc2_detune"] / 100; }
    bool lfoSynced() const { return on("lfo_sync") && (*this)["lfo_beats"] > 0; }

private:
    const StockFX::ParamView& params_;
};

}  // namespace trell::StockSynth

/*
 * Converts bit depth and sample rate reduction between Live, Logic and neutral keys. The neutral
 * downsampling is a factor, as in Logic, whereas Redux stores a rate in hertz, so both Live
 * functions need the sample rate to convert it. Drive and clipping come from Logic alone: the Live
 * reader fills in idle values, and the Live writer notes their loss.
 */
#include "devices/stock/effects/Bitcrusher.h"

#include <fmt/format.h>

namespace trell::StockFX {
namespace {

constexpr double reduxMostBits = 16, reduxHighestRate = 40000;
constexpr int usualClipMode = 1, lastClipMode = 3;

namespace Slot = BitcrusherSlot;

}  // namespace

Readings bitcrusherFromLive(const LiveSource& live) {
    if (live.exceeds("Jitter") || live.on("EnablePreFilter") || live.on("EnablePostFilter"))
        live.warn("Redux jitter / filters not converted");
    if (live.exceeds("QuantizerShape")) live.warn("Redux quantizer shape not converted");
    // At the top of its range Redux leaves the rate alone, whatever the rate it plays at.
    const double reducedRate = std::max(live.value("SampleRate", reduxHighestRate), 1.0);
    // The margin accepts a top that lost a little in rounding. At 48000 Hz a stored 40000
    // therefore gives a factor of 1 and not 1.2, while 12000 gives 4.
    const bool atTop = reducedRate >= reduxHighestRate * (1 - 1e-9);
    return {
        {"bits", live.value("BitDepth", reduxMostBits)},
        {"downsample", atTop ? 1.0 : std::max(live.sampleRate / reducedRate, 1.0)},
        {"mix", live.value("DryWet", 1)},
        {"drive", 0},
        {"clip_level", 0},
        {"clip_mode", usualClipMode},
    };
}

LiveValues bitcrusherLiveValues(const ParamView& p, LiveTarget& live) {
    if (p["drive"] > 1e-6) live.approximated("drive left out (Redux has none)");
    if (p["clip_level"] < -1e-6) live.approximated("clip level left out");
    // The top of either range stands for no reduction: a setting beyond it that reduces is said to be lost.
    const double downsample = std::max(finiteOr(p["downsample"], 0), 1e-6);
    // The floor on the factor rules out a division by 0. A missing or zero factor yields a huge
    // rate, which is capped to the top and so means no reduction.
    const double rate = live.context.sampleRate / downsample;
    // The value is cut to 16 again before clamp, so this is the one note a greater depth produces.
    if (p["bits"] > reduxMostBits) live.approximated("bit depth above 16 as 16 (Redux's deepest)");
    // At 48000 Hz a factor of 1.1 asks for about 43636 Hz, which Redux cannot be set to, and the
    // message names 1.2 as the limit. A factor of 1 also lies above the top but loses nothing, so
    // it passes silently.
    if (rate > reduxHighestRate && downsample > 1 + 1e-6) {
        live.approximated(fmt::format("downsampling by less than {:g} as none (Redux's highest rate is 40 kHz)",
                                      live.context.sampleRate / reduxHighestRate));
    }
    return {
        {"BitDepth", live.clamp(std::min(p["bits"], reduxMostBits), 1, reduxMostBits, "bit depth")},
        {"SampleRate", live.clamp(std::min(rate, reduxHighestRate), 20, reduxHighestRate, "sample rate")},
        {"Jitter", 0.0},
        {"QuantizerDcShift", false},
        {"EnablePreFilter", false},
        {"EnablePostFilter", false},
        {"QuantizerShape", 0.0},
        {"DryWet", live.clamp(p["mix"], 0, 1, "mix")},
    };
}

Params bitcrusherFromLogic(const LogicSource& logic) {
    return {
        {"drive", logic[Slot::drive]},
        {"clip_level", logic[Slot::clipLevel]},
        {"clip_mode", code(logic[Slot::clipMode])},
        {"bits", logic[Slot::bits]},
        {"downsample", logic[Slot::downsample]},
        {"mix", logic.percent(Slot::mix)},
    };
}

void bitcrusherLogicParams(const ParamView& p, LogicTarget& logic) {
    const int clipMode = code(p["clip_mode"]);
    logic[Slot::drive] = logic.clamp(p["drive"], 0, 30, "drive");
    logic[Slot::clipLevel] = logic.clamp(p["clip_level"], -10, 0, "clip level");
    // An unknown clip mode becomes the usual one without a note.
    logic[Slot::clipMode] = clipMode >= usualClipMode && clipMode <= lastClipMode ? clipMode : usualClipMode;
    logic[Slot::bits] = logic.clamp(p["bits"], 1, 24, "resolution");
    logic[Slot::downsample] = logic.clamp(p["downsample"], 1, 50, "downsampling");
    logic[Slot::mix] = logic.clamp(p["mix"] * 100, 0, 100, "mix");
}

}  // namespace trell::StockFX

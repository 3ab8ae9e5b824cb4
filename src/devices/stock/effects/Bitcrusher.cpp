#include "devices/stock/effects/Bitcrusher.h"

namespace trell::StockFX {
namespace {

constexpr double reduxMostBits = 16, reduxHighestRate = 40000;
constexpr int usualClipMode = 1, lastClipMode = 3;

namespace Slot = BitcrusherSlot;

}  // namespace

Params bitcrusherFromLive(const LiveSource& live) {
    if (live.exceeds("Jitter") || live.on("EnablePreFilter") || live.on("EnablePostFilter"))
        live.warn("Redux jitter / filters not converted");
    if (live.exceeds("QuantizerShape")) live.warn("Redux quantizer shape not converted");
    const double reducedRate = std::max(live.value("SampleRate", reduxHighestRate), 1.0);
    return {
        {"bits", live.value("BitDepth", reduxMostBits)},
        {"downsample", std::max(live.sampleRate / reducedRate, 1.0)},
        {"mix", live.value("DryWet", 1)},
        {"drive", 0},
        {"clip_level", 0},
        {"clip_mode", usualClipMode},
    };
}

LiveValues bitcrusherLiveValues(const ParamView& p, LiveTarget& live) {
    if (p["drive"] > 1e-6) live.approximated("drive left out (Redux has none)");
    if (p["clip_level"] < -1e-6) live.approximated("clip level left out");
    // The top of either range stands for no reduction, so anything above it goes there without a word.
    const double rate = live.context.sampleRate / std::max(finiteOr(p["downsample"], 0), 1e-6);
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
    logic[Slot::clipMode] = clipMode >= usualClipMode && clipMode <= lastClipMode ? clipMode : usualClipMode;
    logic[Slot::bits] = logic.clamp(p["bits"], 1, 24, "resolution");
    logic[Slot::downsample] = logic.clamp(p["downsample"], 1, 50, "downsampling");
    logic[Slot::mix] = logic.clamp(p["mix"] * 100, 0, 100, "mix");
}

}  // namespace trell::StockFX

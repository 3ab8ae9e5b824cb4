/*
 * Converts one set of neutral chorus keys to and from Live's Chorus-Ensemble and two Logic
 * devices. The ensemble key records which sort of device the settings came from: the Logic readers
 * set it to a constant, and Live's is taken from the mode. The Live writer turns it back into a
 * mode, but neither Logic writer looks at it.
 */
#include "devices/stock/effects/Chorus.h"

namespace trell::StockFX {
namespace {

// Codes of Live's Mode. Vibrato is only recognised on reading and never written.
constexpr int classicMode = 0, ensembleMode = 1, vibratoMode = 2;

}  // namespace

Readings chorusFromLive(const LiveSource& live) {
    // Vibrato falls through to the chorus values below, with ensemble off and two voices.
    const int mode = whole(live.value("Mode", classicMode));
    if (mode == vibratoMode) live.warn("approximated: Chorus-Ensemble Vibrato mode as a chorus");
    if (live.exceeds("Feedback")) live.warn("Chorus-Ensemble feedback not converted");
    return {
        {"ensemble", flag(mode == ensembleMode)},
        {"voices", mode == ensembleMode ? 3 : 2},
        {"rate", live.value("Rate", 0.9)},
        {"depth", live.value("Amount", 0.5)},
        {"mix", live.value("DryWet", 0.5)},
        {"width", live.value("Width", 1)},
        {"level", level(live.value("OutputGain", 1))},
    };
}

// The voice count has no place in Live and is dropped without a note. A Logic Ensemble of 8 voices
// therefore comes back from Live with 3, the count that the reader derives from the mode.
LiveValues chorusLiveValues(const ParamView& p, LiveTarget& live) {
    return {
        {"Mode", p.on("ensemble") ? ensembleMode : classicMode},
        {"Rate", live.clamp(p["rate"], 0.1, 15, "rate")},
        {"Amount", live.clamp(p["depth"], 0, 1, "amount")},
        {"DryWet", live.clamp(p["mix"], 0, 1, "mix")},
        {"Width", live.clamp(p["width"], 0, 2, "width")},
        {"OutputGain", live.clamp(finiteGain(p["level"]), 0, 2, "level")},
        {"Feedback", 0.0},
        {"InvertFeedback", false},
        {"HighpassEnabled", false},
        {"Warmth", 0.0},
        {"Shaping", 0.0},
        {"VibratoOffset", 0.0},
    };
}

// Logic's Chorus has no width or level. They get 1 and 0, the very values that chorusLogicParams
// regards as nothing lost.
Params chorusFromLogic(const LogicSource& logic) {
    using namespace ChorusSlot;
    return {
        {"mix", logic.percent(mix)},
        {"depth", logic.percent(intensity)},
        {"rate", logic[rate]},
        {"ensemble", 0},
        {"voices", 2},
        {"width", 1},
        {"level", 0},
    };
}

void chorusLogicParams(const ParamView& p, LogicTarget& logic) {
    using namespace ChorusSlot;
    logic[mix] = logic.clamp(p["mix"] * 100, 0, 100, "mix");
    logic[intensity] = logic.clamp(p["depth"] * 100, 0, 100, "intensity");
    logic[rate] = logic.clamp(p["rate"], 0, 20, "rate");
    // The margins let rounding pass: a level of 0.03 dB is dropped silently, one of 0.1 dB is
    // noted.
    if (std::abs(p["level"]) > 0.05 || std::abs(p["width"] - 1) > 0.01) logic.approximated("level / width left out");
}

Params ensembleFromLogic(const LogicSource& logic) {
    using namespace EnsembleSlot;
    return {
        {"mix", logic.percent(mix)},
        {"level", logic[volume]},
        {"voices", logic[voices]},
        {"rate", logic[rate]},
        {"depth", logic.percent(intensity)},
        {"width", logic.percent(spread)},
        {"ensemble", 1},
    };
}

void ensembleLogicParams(const ParamView& p, LogicTarget& logic) {
    using namespace EnsembleSlot;
    logic[mix] = logic.clamp(p["mix"] * 100, 0, 100, "mix");
    logic[volume] = logic.clamp(p["level"], -10, 10, "effect volume");
    // Unlike the other settings, the count is limited by std::clamp, so going from 12 voices to 8
    // leaves no note.
    logic[voices] = std::clamp(whole(p["voices"]), 2, 8);
    logic[rate] = logic.clamp(p["rate"], 0, 20, "rate");
    logic[intensity] = logic.clamp(p["depth"] * 100, 0, 100, "intensity");
    // A neutral width of 1 is a spread of 100, and the upper limit of 200 matches Live's greatest
    // width of 2.
    logic[spread] = logic.clamp(p["width"] * 100, 0, 200, "spread");
    logic[alwaysOn] = 1;
}

}  // namespace trell::StockFX

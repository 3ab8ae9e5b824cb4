/*
 * Converts limiter settings between Live's Limiter and Logic's two limiters by way of shared
 * readings. The shared gain is the total gain, with the output level included, and the shared
 * ceiling is the output level. Logic's Limiter holds these as input gain and output, so they are
 * added on reading and separated on writing.
 */
#include "devices/stock/effects/Limiter.h"

namespace trell::StockFX {
namespace {

// The order gives the numbers Live stores in Mode, so it must stay as it is.
enum LiveMode { standardMode, softClipMode, truePeakMode };
constexpr double liveLookaheads[] = {1.5, 3, 6};  // ms

// The output level follows the limiting, so it is both the ceiling and a part of the gain.
namespace Slot = LimiterSlot;

namespace AdaptiveSlot = AdaptiveLimiterSlot;

}  // namespace

Readings limiterFromLive(const LiveSource& live) {
    const int mode = code(live.value("Mode", standardMode));
    if (mode == softClipMode) live.warn("approximated: Limiter Soft Clip mode as a hard limiter");
    return {
        {"gain", live.value("Gain", 0)},
        {"ceiling", live.value("Ceiling", 0)},
        {"release", live.value("Release", 100)},
        {"auto_release", live.value("AutoRelease", 0)},
        {"lookahead", choice(liveLookaheads, live.value("Lookahead", 0))},  // the Gate spells it "LookAhead"
        {"true_peak", flag(mode == truePeakMode)},
        {"soft_knee", 0},
    };
}

LiveValues limiterLiveValues(const ParamView& p, LiveTarget& live) {
    if (p.on("soft_knee")) live.approximated("soft knee");
    // The source tells which device the settings came from, as the readings alone do not.
    if (p.stock().source == "logic.AdLimit") live.approximated("Adaptive Limiter as Live's Limiter");
    return {
        {"Gain", live.clamp(p["gain"], -24, 24, "gain")},
        {"Ceiling", live.clamp(p["ceiling"], -24, 0, "ceiling")},
        {"Release", live.clamp(p["release"], 0.01, 3000, "release")},
        {"AutoRelease", p.on("auto_release")},
        {"Lookahead", live.choose(liveLookaheads, p["lookahead"], "lookahead")},
        {"Mode", int{p.on("true_peak") ? truePeakMode : standardMode}},
        {"Maximize", false},
    };
}

Params limiterFromLogic(const LogicSource& logic) {
    // True peak counts only while precision mode is on; settings without that slot count as off.
    const bool precise = logic.holds(Slot::precisionMode) && logic.on(Slot::precisionMode);
    // A gain of 5 with an output of -1 gives a total gain of 4 and a ceiling of -1.
    return {
        {"gain", logic[Slot::gain] + logic[Slot::output]},
        {"ceiling", logic[Slot::output]},
        {"lookahead", logic[Slot::lookahead]},
        {"soft_knee", flag(logic.on(Slot::softKnee))},
        {"release", logic[Slot::release]},
        {"true_peak", flag(precise && logic.on(Slot::truePeak))},
    };
}

void limiterLogicParams(const ParamView& p, LogicTarget& logic) {
    // The output must be written first, because the next line subtracts the value stored here. As
    // that value is already clamped, the total survives: gain 0 with ceiling -30 gives output -20
    // and gain 20, again 0 in sum.
    logic[Slot::output] = logic.clamp(p["ceiling"], -20, 6, "ceiling");
    logic[Slot::gain] = logic.clamp(p["gain"] - logic[Slot::output], -20, 20, "gain");
    logic[Slot::lookahead] = logic.clamp(p["lookahead"], 0, 20, "lookahead");
    logic[Slot::softKnee] = flag(p.on("soft_knee"));
    logic[Slot::release] = logic.clamp(p["release"], 0.01, 1000, "release");
    logic[Slot::truePeak] = flag(p.on("true_peak"));
    // limiterFromLogic ignores true peak without this mode, so it is switched on together with it.
    logic[Slot::precisionMode] = 1;
    if (p.on("auto_release")) logic.approximated("auto release written as a fixed release");
}

Params adaptiveLimiterFromLogic(const LogicSource& logic) {
    // Both gain stages add up to the shared gain. Release and soft knee are not read from slots
    // but get fixed values.
    return {
        {"gain", logic[AdaptiveSlot::inputScale] + logic[AdaptiveSlot::gain]},
        {"ceiling", logic[AdaptiveSlot::ceiling]},
        {"lookahead", logic[AdaptiveSlot::lookahead]},
        {"true_peak", flag(logic.holds(AdaptiveSlot::truePeak) && logic.on(AdaptiveSlot::truePeak))},
        {"release", 250},
        {"soft_knee", 0},
    };
}

void adaptiveLimiterLogicParams(const ParamView& p, LogicTarget& logic) {
    // The whole gain goes into the other slot, so this stage is zeroed to keep the sum right. A
    // negative total ends as 0.
    logic[AdaptiveSlot::inputScale] = 0;
    logic[AdaptiveSlot::gain] = logic.clamp(p["gain"], 0, 24, "gain");
    logic[AdaptiveSlot::ceiling] = logic.clamp(p["ceiling"], -20, 0, "ceiling");
    logic[AdaptiveSlot::lookahead] = logic.clamp(p["lookahead"], 0, 200, "lookahead");
    logic[AdaptiveSlot::truePeak] = flag(p.on("true_peak"));
}

}  // namespace trell::StockFX

/*
 * Carries noise gate settings between Live, Logic and a shared set of named readings. The two
 * reading functions bring each device to common units, with levels in dB, hysteresis as a positive
 * distance and lookahead in ms. The two writing functions take those names from a ParamView and
 * clamp each number to the range of the target before storing it.
 */
#include "devices/stock/effects/Gate.h"

namespace trell::StockFX {
namespace {

constexpr double liveLookaheads[] = {0, 1.5, 10};  // ms

namespace Slot = GateSlot;

}  // namespace

Readings gateFromLive(const LiveSource& live) {
    if (live.on("FlipMode")) live.warn("Gate Flip mode not converted (written as a gate)");
    // What keys its side-chain is read with the device itself, and each target keeps it or says it does not.
    if (live.on("SideChainEq/On")) live.warn("Gate side-chain EQ not converted");
    // Live keeps the threshold as a linear gain and the lookahead as a position in liveLookaheads:
    // 0.1 reads as -20 dB, and position 1 as 1.5 ms.
    return {
        {"threshold", level(live.value("Threshold", 0.1))},
        {"hysteresis", live.value("Return", 0)},
        {"reduction", live.value("Gain", -75)},
        {"attack", live.value("Attack", 0.1)},
        {"hold", live.value("Hold", 1)},
        {"release", live.value("Release", 100)},
        {"lookahead", choice(liveLookaheads, live.value("LookAhead", 0))},
        {"duck", flag(live.on("FlipMode"))},
    };
}

LiveValues gateLiveValues(const ParamView& p, LiveTarget& live) {
    // The threshold is clamped while still in dB, so the limits -40 and 3 are dB; only then does
    // it become a gain.
    return {
        {"Threshold", gainFromDB(live.clamp(p["threshold"], -40, 3, "threshold"))},
        {"Return", live.clamp(p["hysteresis"], 0, 24, "hysteresis")},
        {"Gain", live.clamp(p["reduction"], -75, 0, "reduction")},
        {"Attack", live.clamp(p["attack"], 0.02, 150, "attack")},
        {"Hold", live.clamp(p["hold"], 1, 1500, "hold")},
        {"Release", live.clamp(p["release"], 0.1, 750, "release")},
        {"FlipMode", 0},
        {"LookAhead", live.choose(liveLookaheads, p["lookahead"], "lookahead")},
        {"SideListen", false},
        {"SideChain/OnOff", false},
        {"SideChainEq/On", false},
    };
}

Params gateFromLogic(const LogicSource& logic) {
    // A slot is tested with holds() before it is read, so settings without it count as off.
    const bool keyFilter = logic.holds(Slot::keyFilter) && logic.on(Slot::keyFilter);
    const bool duck = logic.holds(Slot::duck) && logic.on(Slot::duck);
    if (duck) logic.warn("Noise Gate in Ducker mode not converted (written as a gate)");
    if (keyFilter) logic.warn("Noise Gate side-chain filter not converted");
    return {
        {"threshold", logic[Slot::threshold]},
        {"hysteresis", -logic[Slot::hysteresis]},
        {"reduction", logic[Slot::reduction]},
        {"attack", logic[Slot::attack]},
        {"hold", logic[Slot::hold]},
        {"release", logic[Slot::release]},
        {"lookahead", logic[Slot::lookahead]},
        {"key_filter", flag(keyFilter)},
        {"duck", flag(duck)},
    };
}

void gateLogicParams(const ParamView& p, LogicTarget& logic) {
    logic[Slot::threshold] = logic.clamp(p["threshold"], -100, 0, "threshold");
    // Logic's hysteresis is negative. The clamp has to come before the sign change: 60 becomes 50,
    // then -50.
    logic[Slot::hysteresis] = -logic.clamp(p["hysteresis"], 0, 50, "hysteresis");
    logic[Slot::reduction] = logic.clamp(p["reduction"], -100, 0, "reduction");
    logic[Slot::attack] = logic.clamp(p["attack"], 0, 200, "attack");
    logic[Slot::hold] = logic.clamp(p["hold"], 0, 2000, "hold");
    logic[Slot::release] = logic.clamp(p["release"], 0, 2000, "release");
    logic[Slot::lookahead] = logic.clamp(p["lookahead"], 0, 10, "lookahead");
    logic[Slot::duck] = flag(p.on("duck"));
}

}  // namespace trell::StockFX

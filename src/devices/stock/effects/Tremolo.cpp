/*
 * Converts the tremolos of Live and Logic to and from one set of parameters. On Live's side a
 * square wave has its own relation between amount and depth, so depth is converted only for that
 * shape. On Logic's side a single slot holds either a frequency or a coded note length, and both
 * functions have to decide which of the two it is.
 */
#include "devices/stock/effects/Tremolo.h"

#include <fmt/format.h>

#include "devices/stock/LiveLaws.h"
#include "devices/stock/effects/Lfo.h"

namespace trell::StockFX {
namespace {

constexpr int panningMode = 0, tremoloMode = 1;
constexpr int usualSyncIndex = 15;

}  // namespace

Readings tremoloFromLive(const LiveSource& live) {
    const int mode = whole(live.value("Mode", panningMode));
    const int timeMode = whole(live.value("Modulation_TimeMode", LiveSync::straight));
    // With any time mode that is not a note value, sync is off and beats is just a placeholder of
    // 1.
    const bool synced = LiveSync::isNoteValue(timeMode);
    if (mode == panningMode) live.warn("approximated: Auto Pan-Tremolo in Panning mode as a tremolo");
    if (!synced && timeMode != LiveSync::inHertz) {
        live.warn("Auto Pan-Tremolo time / sixteenth rate mode not converted (its Hz rate is used)");
    }

    const double amount = live.value("Modulation_Amount", 1);
    // The shape counts only in tremolo mode and only at its very end. Everything below that is
    // read as the smooth wave, with smoothing 1 and the amount as the depth.
    const bool square = mode == tremoloMode && live.value("TremoloWaveformShape", 0) >= 0.999999;
    return {
        {"depth", square ? tremoloSquareDepth(amount) : amount},
        {"sync", flag(synced)},
        {"beats", synced ? liveSyncBeats(live.value("Modulation_SyncedRate", usualSyncIndex), timeMode) : 1},
        {"rate", live.value("Modulation_Frequency", 1)},
        {"phase", wrap360(live.value("Modulation_Phase", 180))},
        {"symmetry", 0.5},
        {"smoothing", flag(!square)},
        {"offset", wrap360(live.value("Modulation_PhaseOffset", 0))},
    };
}

LiveValues tremoloLiveValues(const ParamView& p, LiveTarget& live) {
    const LiveRate rate = liveRate({p.on("sync"), p["beats"], p["rate"]}, usualSyncIndex, "rate", live);
    // A smoothing that is not finite is read as 0 and therefore also gives a square.
    const bool square = finiteOr(p["smoothing"], 0) <= 0.01;
    const double depth = live.clamp(p["depth"], 0, 1, "depth");
    // This is the counterpart of the tremoloSquareDepth step in tremoloFromLive. The depth is
    // clamped first, so the conversion gets a value from 0 to 1.
    const double amount = square ? tremoloSquareAmount(depth) : depth;
    // The on-part has a gain of one plus the lift times the amount. The message gives that gain,
    // and a depth of zero needs none.
    if (square && depth > 0) {
        live.approximated(fmt::format("Auto Pan-Tremolo's square lifts the on-part by {:.1f} dB (Live's tremolo law)",
                                      level(1 + tremoloLift * amount)));
    }
    if (std::abs(p["symmetry"] - 0.5) > 0.01) live.approximated("symmetry left out");
    return {
        {"Mode", tremoloMode},
        {"Modulation_Amount", amount},
        {"Modulation_TimeMode", rate.sync.mode},
        {"Modulation_SyncedRate", rate.sync.index},
        {"Modulation_Frequency", rate.hertz},
        {"Modulation_Waveform", 0.0},
        {"Modulation_Phase", wrap360(p["phase"])},
        {"Modulation_PhaseOffset", wrap360(p["offset"])},
        {"Modulation_StereoMode", 0.0},
        {"Modulation_Spin", 0.0},
        {"Modulation_Invert", false},
        {"TremoloWaveformShape", flag(square)},
        {"AttackTime", 0.0},
        {"DynamicFrequencyModulation", 0.0},
        {"HarmonicMode", false},
        {"VintageMode", false},
    };
}

Params tremoloFromLogic(const LogicSource& logic) {
    using namespace TremoloSlot;
    // A result of zero or less means that the slot holds no known synced rate. Beats then falls
    // back to 1, which also keeps hertzOfBeats below from getting a zero.
    const double codedBeats = logicRateBeats(logic[rate]);
    const double beats = codedBeats > 0 ? codedBeats : 1;
    // Where the sync slot is not held, the coded rate alone decides about sync. The rate in Hz is
    // filled in even for a synced tremolo, from its beats, because a coded slot is negative and is
    // no frequency.
    return {
        {"depth", logic.percent(depth)},
        {"sync", flag(codedBeats > 0 && (!logic.holds(sync) || logic.on(sync)))},
        {"beats", beats},
        {"rate", logic[rate] > 0 ? logic[rate] : hertzOfBeats(beats)},
        {"phase", wrap360(logic[phase])},
        {"symmetry", logic.percent(symmetry)},
        {"smoothing", logic.percent(smoothing)},
        {"offset", wrap360(logic[offset])},
    };
}

void tremoloLogicParams(const ParamView& p, LogicTarget& logic) {
    using namespace TremoloSlot;
    const bool synced = p.on("sync") && p["beats"] > 0;
    logic[depth] = logic.clamp(p["depth"] * 100, 0, 100, "depth");
    logic[sync] = flag(synced);
    // One slot serves both cases, so a synced rate replaces the frequency. Only the frequency is
    // clamped, since the range from 0.01 to 20 would destroy a negative code.
    logic[rate] = synced ? logicRateIndex(p["beats"]) : logic.clamp(p["rate"], 0.01, 20, "rate");
    // Reading the code back shows whether the list had the exact length or only a neighbour.
    if (synced && std::abs(logicRateBeats(logic[rate]) - p["beats"]) > 1e-6) {
        logic.approximated("synced rate not in Logic's list: nearest");
    }
    logic[symmetry] = logic.clamp(p["symmetry"] * 100, 0, 100, "symmetry");
    logic[smoothing] = logic.clamp(p["smoothing"] * 100, 0, 100, "smoothing");
    logic[phase] = wrap180(p["phase"]);
    // The slot reaches only 180 degrees, so an offset of 270 is written as 180 and noted.
    logic[offset] = logic.clamp(wrap360(p["offset"]), 0, 180, "offset");
}

}  // namespace trell::StockFX

/*
 * Translates an auto filter between Live, Logic and a set of neutral keys, with one reader and one
 * writer for each program. The readers fill in every key, putting a usual value where the source
 * has nothing usable. The writers bring the keys into the range of the target and note what it
 * cannot express. Neutral envelope times are in milliseconds, amounts run from 0 to 1 and the
 * output is in decibels, so most of the work is scaling. The filter selector, the LFO wave and the
 * synced rate are codes and go through tables or helpers instead.
 */
#include "devices/stock/effects/AutoFilter.h"

#include "base/Collections.h"
#include "devices/stock/effects/Band.h"
#include "devices/stock/effects/Lfo.h"

namespace trell::StockFX {
namespace {

// The neutral filters, which are Live's first three types too.
constexpr int lowPass = 0, highPass = 1, bandPass = 2;

// Any other code, negative ones included, ends up as a low-pass.
int knownFilter(int type) { return type == highPass || type == bandPass ? type : lowPass; }

// The neutral LFO waves 0 to 4 are Logic's. It lacks 5.
constexpr int usualWave = 2;
// Neutral wave 5, which Live can supply, therefore reaches Logic as wave 2.
int logicWave(int wave) { return wave >= 0 && wave <= 4 ? wave : usualWave; }

// From Live's waves, and to them.
constexpr std::pair<int, int> af2WavesIn[] = {{0, 5}, {1, 2}, {2, 0}, {3, 3}, {4, 0}, {5, 1}, {6, 4}, {7, 4}};
// Going out and in again gives back each neutral wave: 4 goes out as 7, and 7 comes in as 4. The
// reverse does not hold, since several Live waves share a neutral one: Live's 6 comes in as 4 and
// goes out as 7. A change to one table needs a matching change to the other.
constexpr std::pair<int, int> af2WavesOut[] = {{0, 2}, {1, 5}, {2, 1}, {3, 3}, {4, 7}, {5, 0}};

// The index stands in for a missing synced rate in Live. The beats fill the neutral key when the
// LFO runs in hertz or Logic's index yields no positive length.
constexpr int usualSyncIndex = 4;
constexpr double usualLfoBeats = 4;

// Logic's filter selector has the low-passes first. Its other two fall by 12 dB per octave.
constexpr double lowPassSlopes[] = {6, 12, 18, 24};
// These continue the indices of lowPassSlopes, so highPassSelector has to equal the size of that
// table. The Logic reader relies on it as the bound for indexing the slopes.
constexpr int highPassSelector = 4, bandPassSelector = 5;

bool isSlope(double slope, double wanted) { return std::abs(slope - wanted) <= 0.5; }

// For a low-pass the index of the nearest slope is itself the selector: 24 dB gives 3, which the
// reader turns back into 24. The other two filters have a single selector each, so their slope can
// only be reported when it is not about 12.
int logicSelector(const ParamView& p, Notes& notes) {
    const int filter = knownFilter(whole(p["filter"]));
    if (filter == lowPass) return nearest(lowPassSlopes, finiteOr(p["slope"], 0));
    if (!isSlope(p["slope"], 12)) notes.approximated("high-pass / band-pass slope as 12 dB/oct");
    return filter == highPass ? highPassSelector : bandPassSelector;
}

}  // namespace

// Live's envelope times are multiplied by 1000, so that the defaults 0.001 and 0.25 become 1 and
// 250. The hertz rate is filled in even when the LFO is synced, while the beats are computed only
// for a note-value mode.
Readings autoFilterFromLive(const LiveSource& live) {
    const int type = whole(live.value("Filter_Type", lowPass));
    const int timeMode = whole(live.value("Lfo_TimeMode", LiveSync::inHertz));
    const bool synced = LiveSync::isNoteValue(timeMode);
    const double envelope = live.value("Envelope_Amount", 0);
    if (type > bandPass) live.warn("approximated: Auto Filter type other than low / high / band-pass as a low-pass");
    // The negative amount itself becomes 0 in the result. The small margin keeps a rounding error
    // around 0 from raising a warning.
    if (envelope < -1e-6) live.warn("Auto Filter negative envelope amount not converted");
    if (!synced && timeMode > LiveSync::inHertz) {
        live.warn("Auto Filter LFO time / sixteenth rate mode not converted (its Hz rate is used)");
    }
    // What keys its side-chain is read with the device itself, and each target keeps it or says it does not.
    return {
        {"cutoff", live.value("Filter_Frequency", 10000)},
        {"resonance", live.value("Filter_Resonance", 0)},
        {"filter", knownFilter(type)},
        {"slope", live.off("Filter_Slope") ? 12 : 24},
        {"lfo_amount", live.value("Lfo_Amount", 0)},
        {"lfo_sync", flag(synced)},
        {"lfo_beats", synced ? liveSyncBeats(live.value("Lfo_SyncedRate", usualSyncIndex), timeMode) : usualLfoBeats},
        {"lfo_rate", live.value("Lfo_Frequency", 1)},
        {"lfo_wave", lookUp(af2WavesIn, whole(live.value("Lfo_Waveform", 0))).value_or(usualWave)},
        {"lfo_phase", wrap360(live.value("Lfo_Phase", 0))},
        {"env_amount", std::max(envelope, 0.0)},
        {"env_attack", 1000 * live.value("Envelope_Attack", 0.001)},
        {"env_release", 1000 * live.value("Envelope_Release", 0.25)},
        {"drive", live.value("Filter_Drive", 0)},
        {"output", level(live.value("Output", 1))},
        {"mix", live.value("DryWet", 1)},
    };
}

// Live controls that no neutral key is read for here, such as morph, spin, stereo mode and soft
// clip, are written with fixed values.
LiveValues autoFilterLiveValues(const ParamView& p, LiveTarget& live) {
    // The neutral top of the band, 20000, is lowered to this by the min before clamp sees it. Of
    // finite cutoffs, clamp then has only those below 20 left to change.
    constexpr double highestCutoff = 19999.99;
    const LiveRate rate = liveRate({p.on("lfo_sync"), p["lfo_beats"], p["lfo_rate"]}, usualSyncIndex, "LFO rate", live);
    // Live has two slopes, and the writer splits at 18: a Logic low-pass of 18 is noted here and
    // written as 12, while 19 would be written as 24.
    if (!isSlope(p["slope"], 12) && !isSlope(p["slope"], 24)) live.approximated("filter slope");
    return {
        {"Filter_Type", knownFilter(whole(p["filter"]))},
        {"Filter_Slope", p["slope"] > 18 ? 1 : 0},
        {"Filter_Frequency", live.clamp(std::min(p["cutoff"], highestCutoff), lowestHertz, highestCutoff, "cutoff")},
        {"Filter_Resonance", live.clamp(p["resonance"], 0, 1, "resonance")},
        {"Filter_Morph", 0.0},
        {"Filter_Drive", live.clamp(p["drive"], 0, 1, "drive")},
        {"Lfo_Amount", live.clamp(p["lfo_amount"], 0, 1, "LFO amount")},
        {"Lfo_Waveform", lookUp(af2WavesOut, whole(p["lfo_wave"])).value_or(1)},
        {"Lfo_TimeMode", rate.sync.mode},
        {"Lfo_SyncedRate", rate.sync.index},
        {"Lfo_Frequency", rate.hertz},
        {"Lfo_Phase", wrap360(p["lfo_phase"])},
        {"Lfo_PhaseOffset", 0.0},
        {"Lfo_StereoMode", 0.0},
        {"Lfo_Spin", 0.0},
        {"Envelope_Amount", live.clamp(p["env_amount"], 0, 1, "envelope amount")},
        {"Envelope_Attack", live.clamp(p["env_attack"] / 1000, 0, 0.1, "envelope attack")},
        {"Envelope_Release", live.clamp(p["env_release"] / 1000, 0, 3, "envelope release")},
        {"Output", live.clamp(finiteGain(p["output"]), 0, 1, "output")},
        {"DryWet", live.clamp(p["mix"], 0, 1, "mix")},
        {"SoftClipOn", false},
        {"SideChain/OnOff", false},
        {"SideChainEq_On", false},
    };
}

// Logic's cutoff counts tenths of an octave above 20 Hz.
Params autoFilterFromLogic(const LogicSource& logic) {
    using namespace AutoFilterSlot;
    if (logic[outputDistortion] > 1e-6) logic.warn("AutoFilter: output distortion not converted");
    // Selectors 0 to 3 index the slope table, so 3 is a low-pass of 24 dB. 4 and 5 are the other
    // two filters at 12 dB, and any other number gives a low-pass of 12 dB without touching the
    // table.
    const int selector = whole(logic[filter]);
    const double beats = logicRateBeats(logic[lfoSyncedRate]);
    return {
        {"cutoff", lowestHertz * std::exp2(std::clamp(logic[cutoff], -1000.0, 1000.0) / 10)},
        {"resonance", logic.percent(resonance)},
        {"filter", selector == highPassSelector   ? highPass
                   : selector == bandPassSelector ? bandPass
                                                  : lowPass},
        {"slope", selector >= 0 && selector < highPassSelector ? lowPassSlopes[selector] : 12},
        {"lfo_amount", logic.on(lfoOn) ? logic.percent(lfoAmount) : 0},
        {"lfo_sync", flag(logic.on(lfoSync))},
        {"lfo_beats", beats > 0 ? beats : usualLfoBeats},
        {"lfo_rate", logic[logic.holds(lfoRate) ? lfoRate : olderLfoRate]},
        {"lfo_wave", logicWave(whole(logic[lfoWave]))},
        {"lfo_phase", wrap360(logic[lfoPhase])},
        {"env_amount", logic.on(envelopeOn) ? logic.percent(envelopeAmount) : 0},
        {"env_attack", logic[attack]},
        {"env_release", logic[release]},
        {"drive", logic.percent(drive)},
        {"output", logic[output]},
        {"mix", std::clamp(1 - logic.percent(dry), 0.0, 1.0)},
    };
}

void autoFilterLogicParams(const ParamView& p, LogicTarget& logic) {
    using namespace AutoFilterSlot;
    // The inverse of the reader's exp2: 20 Hz gives 0, 40 Hz gives 10 and 20000 Hz gives about
    // 99.66. The floor of 1e-9 keeps the logarithm defined for a cutoff of 0 or less, which clamp
    // then raises to 0.
    logic[cutoff] = logic.clamp(10 * std::log2(std::max(p["cutoff"], 1e-9) / lowestHertz), 0, 100, "cutoff");
    logic[resonance] = logic.clamp(p["resonance"] * 100, 0, 100, "resonance");
    logic[filter] = logicSelector(p, logic);

    logic[lfoAmount] = logic.clamp(p["lfo_amount"] * 100, 0, 100, "LFO amount");
    logic[lfoSync] = flag(p.on("lfo_sync"));
    logic[lfoSyncedRate] = logicRateIndex(p["lfo_beats"]);
    // The index just stored is turned back into beats to see whether it hit the wanted length, so
    // the slot must be written first. With sync off the index is still stored, but a mismatch is
    // not worth a note.
    if (p.on("lfo_sync") && std::abs(logicRateBeats(logic[lfoSyncedRate]) - p["lfo_beats"]) > 1e-6) {
        logic.approximated("synced LFO rate not in Logic's list: nearest");
    }
    // The reader takes lfoRate if the vector holds it and olderLfoRate if not. Both slots get the
    // same rate so that either choice agrees.
    logic[lfoRate] = logic[olderLfoRate] = logic.clamp(p["lfo_rate"], 0, 5000, "LFO rate");
    logic[lfoWave] = logicWave(whole(p["lfo_wave"]));
    logic[lfoPhase] = wrap180(p["lfo_phase"]);

    logic[envelopeAmount] = logic.clamp(p["env_amount"] * 100, 0, 100, "envelope amount");
    logic[attack] = logic.clamp(p["env_attack"], 0, 1000, "envelope attack");
    logic[release] = logic.clamp(p["env_release"], 0, 1000, "envelope release");
    logic[drive] = logic.clamp(p["drive"] * 100, 0, 100, "drive");
    logic[output] = logic.clamp(p["output"], -50, 6, "output");
    // Logic stores the dry share, the complement of the mix: a mix of 0.3 is written as 70.
    logic[dry] = logic.clamp((1 - p["mix"]) * 100, 0, 100, "dry signal");
    // This range includes envelopeOn and lfoOn. An unused envelope or LFO is thus written as
    // switched on with an amount of 0, which the reader treats the same as switched off.
    for (size_t section = firstSectionOn; section <= lastSectionOn; ++section) logic[section] = 1;
}

}  // namespace trell::StockFX

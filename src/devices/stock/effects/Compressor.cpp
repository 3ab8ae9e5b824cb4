/*
 * Converts Live's Compressor, Live's Glue Compressor and Logic's Compressor through shared neutral
 * keys. Levels are in decibels there, times in milliseconds, and the knee and mix run from 0 to 1.
 * Live's Compressor stores its threshold as a gain and the Glue Compressor stores switch
 * positions, so those two need more than scaling. Settings known to one device only keep keys of
 * their own, and a writer that has no place for them mostly adds a note.
 */
#include "devices/stock/effects/Compressor.h"

#include "base/Collections.h"

namespace trell::StockFX {
namespace {

// The values are Live's codes for Model, counted from 0, so the order must stay.
enum LiveModel { peakModel, rmsModel, expandModel };
// Divides out on reading and multiplies back on writing: a knee of 9 dB is a neutral 0.5.
constexpr double widestKnee = 18;  // dB, in Live

// The Glue Compressor has switches for these. The position after the last release time is Auto.
constexpr double glueRatios[] = {2, 4, 10};
// As in the tables around it, the index is the stored switch position: 3, the reader's default,
// means 1 ms.
constexpr double glueAttacks[] = {0.01, 0.1, 0.3, 1, 3, 10, 30};
constexpr double glueReleases[] = {100, 200, 400, 600, 800, 1200};
// The first index past the table, 6, so it grows along with the table.
constexpr int glueAutoRelease = std::size(glueReleases);

// The circuit codes that are written to Logic; the gaps are deliberate values to skip, and a code
// not listed is written as 0. The list must contain vintageVCA, which the Glue reader hands out.
constexpr int logicCircuits[] = {0, 1, 2, 4, 5, 6, 8};
constexpr int vintageVCA = 4;

namespace Slot = CompressorSlot;

}  // namespace

// Ratios are capped at ratioInfinite, and the writer turns anything from there upwards back into
// Live's own infinite value. The knee is limited as well as scaled, so a stored value above 18
// still gives 1.
Readings compressorFromLive(const LiveSource& live) {
    const int model = code(live.value("Model", peakModel));
    const double sideChainFilter = live.value("SideChainEq_On", 0);
    // What keys its side-chain is read with the device itself, and each target keeps it or says it does not.
    if (sideChainFilter != 0) live.warn("Compressor side-chain EQ not converted");
    // The mode survives in the expand key, from which compressorLiveValues restores it. The Logic
    // writer can only note it.
    if (model == expandModel)
        live.warn("Compressor in Expand mode: kept in the model; Logic's Compressor has no expander mode");
    if (code(live.value("LegacyEnvFollowerMode", 0)) != 0)
        live.warn("Compressor legacy envelope follower mode not converted");
    return {
        {"threshold", level(live.value("Threshold", 1))},
        {"ratio", std::min(live.value("Ratio", 4), ratioInfinite)},
        {"attack", live.value("Attack", 1)},
        {"release", live.value("Release", 30)},
        {"auto_release", live.value("AutoReleaseControlOnOff", 0)},
        {"makeup", live.value("Gain", 0)},
        {"auto_gain", flag(live.on("GainCompensation"))},
        {"knee", std::clamp(live.value("Knee", 0) / widestKnee, 0.0, 1.0)},
        {"rms", flag(model == rmsModel)},
        {"expand", flag(model == expandModel)},
        {"mix", live.value("DryWet", 1)},
        {"sc_filter", sideChainFilter},
        {"circuit", 0},
    };
}

// For a threshold of -20 dB and an input gain of 6, Live gets a threshold of -26 dB, stored as a
// gain of about 0.05. With a makeup of 3 and an output gain of -2, its Gain becomes 3 + 6 - 2 = 7
// dB.
LiveValues compressorLiveValues(const ParamView& p, LiveTarget& live) {
    if (p.on("auto_gain")) live.approximated("Auto Gain as Live's makeup");
    if (p["knee"] > 0) live.approximated("knee");
    if (code(p["circuit"]) != 0) live.approximated("circuit type (Live has one)");
    if (p.on("distortion") || p.on("limiter")) live.approximated("output distortion / limiter left out");

    // A ratio that is not finite becomes 0 here and is then raised to 1, which means no
    // compression.
    const double ratio = finiteOr(p["ratio"], 0);
    // Live has one model setting for two neutral flags, so expand wins if both are set.
    const int model = p.on("expand") ? expandModel : p.on("rms") ? rmsModel : peakModel;
    // Live has no input gain: it lowers the threshold and joins the output gain.
    return {
        {"Threshold", gainFromDB(live.clamp(p["threshold"] - p["input_gain"], -70, 6, "threshold"))},
        {"Ratio", ratio >= ratioInfinite ? liveRatioInf : std::max(ratio, 1.0)},
        {"Attack", live.clamp(p["attack"], 0.01, 1000, "attack")},
        {"Release", live.clamp(p["release"], 1, 3000, "release")},
        {"AutoReleaseControlOnOff", p.on("auto_release")},
        {"Gain", live.clamp(p["makeup"] + p["input_gain"] + p["output_gain"], -36, 36, "gain")},
        {"GainCompensation", p.on("auto_gain")},
        {"DryWet", live.clamp(p["mix"], 0, 1, "mix")},
        {"Model", model},
        {"Knee", live.clamp(p["knee"] * widestKnee, 0, widestKnee, "knee")},
        {"LookAhead", 0},
        {"LegacyEnvFollowerMode", 0},
        {"SideListen", false},
        {"SideChain/OnOff", false},
        {"SideChainEq_On", false},
    };
}

// Unlike the Compressor's, this threshold is in decibels already. Range and soft clip get keys
// that glueLiveValues reads back. The circuit is set so that writing to Logic selects Vintage VCA.
Readings glueFromLive(const LiveSource& live) {
    // What keys its side-chain is read with the device itself, and each target keeps it or says it does not.
    if (live.on("SideChainEq/On")) live.warn("Glue Compressor side-chain EQ not converted");
    const double release = live.value("Release", 3);
    // Has to be settled before the release table is used, since the Auto position lies beyond its
    // end. The release is then given as 600, the same time as the default position 3 stands for.
    const bool autoRelease = code(release) >= glueAutoRelease;
    return {
        {"threshold", live.value("Threshold", 0)},
        {"ratio", choice(glueRatios, live.value("Ratio", 0))},
        {"attack", choice(glueAttacks, live.value("Attack", 3))},
        {"release", autoRelease ? 600 : choice(glueReleases, release)},
        {"auto_release", flag(autoRelease)},
        {"makeup", live.value("Makeup", 0)},
        {"mix", live.value("DryWet", 1)},
        {"range", live.value("Range", 70)},
        {"soft_clip", live.value("PeakClipIn", 0)},
        {"circuit", vintageVCA},
        {"auto_gain", 0},
        {"knee", 0},
        {"rms", 0},
    };
}

// The three switches take the position of the nearest value: a ratio of 5 becomes position 1,
// which is 4, and an attack of 12 becomes position 5, which is 10. No note is made of the
// difference. Auto release overrides whatever release time is present.
LiveValues glueLiveValues(const ParamView& p, LiveTarget& live) {
    return {
        {"Threshold", live.clamp(p["threshold"], -40, 0, "threshold")},
        {"Ratio", nearest(glueRatios, p["ratio"])},
        {"Attack", nearest(glueAttacks, p["attack"])},
        {"Release", p.on("auto_release") ? glueAutoRelease : nearest(glueReleases, p["release"])},
        {"Makeup", live.clamp(p["makeup"], 0, 20, "makeup")},
        {"Range", live.clamp(p["range"], 0, 70, "range")},
        {"DryWet", live.clamp(p["mix"], 0, 1, "mix")},
        {"PeakClipIn", p.on("soft_clip")},
        {"SideChain/OnOff", false},
        {"SideChainEq/On", false},
    };
}

// Distortion, limiter and the separate input and output gains come from this reader alone.
// compressorLiveValues folds the two gains into other settings and notes the loss of the rest.
Params compressorFromLogic(const LogicSource& logic) {
    if (logic.on(Slot::sideChainFilter)) logic.warn("Compressor side-chain filter not converted");
    return {
        {"threshold", logic[Slot::threshold]},
        {"ratio", logic[Slot::ratio]},
        {"attack", logic[Slot::attack]},
        {"release", logic[Slot::release]},
        {"makeup", logic[Slot::makeup]},
        {"knee", logic[Slot::knee]},
        {"rms", flag(logic.on(Slot::rms))},
        {"auto_gain", code(logic[Slot::autoGain])},
        {"distortion", code(logic[Slot::distortion])},
        {"circuit", code(logic[Slot::circuit])},
        {"limiter_threshold", logic[Slot::limiterThreshold]},
        {"limiter", flag(logic.on(Slot::limiter))},
        {"auto_release", flag(logic.on(Slot::autoRelease))},
        {"sc_filter", flag(logic.on(Slot::sideChainFilter))},
        {"mix", logic.percent(Slot::mix)},
        {"input_gain", logic[Slot::inputGain]},
        {"output_gain", logic[Slot::outputGain]},
    };
}

// Logic's ranges are narrower than Live's in places: an attack of 500 ms is cut to 200, and a
// threshold of 3 dB to 0. Input and output gain have slots here, so nothing is folded into the
// threshold.
void compressorLogicParams(const ParamView& p, LogicTarget& logic) {
    const int circuit = code(p["circuit"]);
    logic[Slot::threshold] = logic.clamp(p["threshold"], -60, 0, "threshold");
    logic[Slot::ratio] = logic.clamp(p["ratio"], 1, 30, "ratio");
    logic[Slot::attack] = logic.clamp(p["attack"], 0, 200, "attack");
    logic[Slot::release] = logic.clamp(p["release"], 5, 5000, "release");
    logic[Slot::makeup] = logic.clamp(p["makeup"], -30, 30, "make-up gain");
    logic[Slot::knee] = logic.clamp(p["knee"], 0, 1, "knee");
    logic[Slot::rms] = flag(p.on("rms"));
    logic[Slot::autoGain] = idx(p["auto_gain"], 2);
    logic[Slot::distortion] = idx(p["distortion"], 3);
    // Settings from the Glue Compressor arrive with 4 and keep it, while a code such as 3 or 7
    // falls back to 0.
    logic[Slot::circuit] = contains(logicCircuits, circuit) ? circuit : 0;
    logic[Slot::limiterThreshold] = logic.clamp(p["limiter_threshold"], -10, 0, "limiter threshold");
    logic[Slot::limiter] = flag(p.on("limiter"));
    logic[Slot::autoRelease] = flag(p.on("auto_release"));
    logic[Slot::mix] = logic.clamp(p["mix"] * 100, 0, 100, "mix");
    logic[Slot::inputGain] = logic.clamp(p["input_gain"], -30, 30, "input gain");
    logic[Slot::outputGain] = logic.clamp(p["output_gain"], -30, 30, "output gain");

    // The ratio and threshold have been written as they are, so this note is the only trace of the
    // expander.
    if (p.on("expand")) logic.approximated("expander mode written as a compressor");
    if (p.stock().source == "live.GlueCompressor") {
        logic.approximated("Glue Compressor as Logic's Compressor (Vintage VCA); Range and Soft Clip left out");
    }
}

}  // namespace trell::StockFX

/*
 * Converts distortion settings between Live's Overdrive and Saturator, Logic's Overdrive,
 * Distortion and Clip Distortion, and neutral keys in dB, Hz and shares of 1. The readers fold
 * each device's own scales and extra gains into those keys, and the writers reverse this within
 * the device's ranges. Controls that have no counterpart are reported and then dropped or set to a
 * neutral value.
 */
#include "devices/stock/effects/Drive.h"

#include <fmt/format.h>

#include "base/Collections.h"
#include "devices/stock/effects/Band.h"

namespace trell::StockFX {
namespace {

// Live's Overdrive has knobs in percent.
constexpr double fullDriveDB = 24;
// The tone knob is exponential: 0 is 500 Hz, 50 is about 3162 Hz and 100 is 500 * 40 = 20000 Hz.
constexpr double darkestTone = 500, toneSpan = 40;  // Hz, and the ratio to the brightest

// In dB, by the Saturator's Type.
struct SaturatorCurve {
    // The gain that a curve adds ahead of the shaper, and its gain from input to output. The table
    // is indexed by Type, so the order of its rows matters.
    double beforeShaper;
    double overall;
};
constexpr SaturatorCurve saturatorCurves[] = {
    {-1.04, 0},      // Analog Clip
    {4.63, 3.92},    // Soft Sine
    {11.03, 0},      // Bass Shaper
    {4.78, 6.02},    // Medium Curve
    {22.8, 16.65},   // Hard Curve
    {4.63, 3.92},    // Sinoid Fold
    {-1.71, 0},      // Digital Clip
    {-5.97, -6.01},  // Waveshaper
};
constexpr int analogClip = 0;

}  // namespace

Readings overdriveFromLive(const LiveSource& live) {
    return {
        {"drive", live.value("Drive", 50) / 100 * fullDriveDB},
        {"tone", darkestTone * std::pow(toneSpan, live.value("Tone", 50) / 100)},
        {"mix", live.value("DryWet", 100) / 100},
        {"output", 0},
        {"level_comp", 0},
        {"band_freq", live.value("MidFreq", 1000)},
        {"band_width", live.value("BandWidth", 9)},
        {"dynamics", live.value("PreserveDynamics", 0)},
    };
}

LiveValues overdriveLiveValues(const ParamView& p, LiveTarget& live) {
    if (std::abs(p["output"]) > 0.05) live.approximated("output level left out (Overdrive has none)");
    live.approximated("drive / tone scales");
    // The inverse of the reader's exponential. The lower bound of 1 Hz keeps the logarithm defined
    // for a tone of zero or less; the clamp below then brings the result to 0.
    const double tone = 100 * std::log(std::max(p["tone"], 1.0) / darkestTone) / std::log(toneSpan);
    return {
        {"Drive", live.clamp(p["drive"] / fullDriveDB * 100, 0, 100, "drive")},
        {"Tone", live.clamp(tone, 0, 100, "tone")},
        {"DryWet", live.clamp(p["mix"] * 100, 0, 100, "mix")},
        {"MidFreq", live.clamp(p["band_freq"], 50, 20000, "band frequency")},
        {"BandWidth", live.clamp(p["band_width"], 0.5, 9, "bandwidth")},
        {"PreserveDynamics", live.clamp(p["dynamics"], 0, 1, "dynamics")},
    };
}

Readings saturatorFromLive(const LiveSource& live) {
    const int type = whole(live.value("Type", analogClip));
    if (live.on("ColorOn") && live.differs("ColorDepth", 0)) live.warn("Saturator Color EQ not converted");
    if (type != analogClip) live.warn("Saturator curve type not converted (written as Analog Clip)");

    // A Type outside the table uses the row of Analog Clip. std::ssize is signed, so the
    // comparison with an int is not disturbed by an unsigned conversion.
    const SaturatorCurve& curve = saturatorCurves[type >= 0 && type < std::ssize(saturatorCurves) ? type : analogClip];
    // The gain before the shaper moves into the drive and is taken off the output, so their sum
    // stays the total gain. Soft Sine with a PreDrive of 6 and a PostDrive of 0 gives a drive of
    // 10.63 and an output of -0.71, together 9.92, which is 6 + 3.92.
    return {
        {"drive", curve.beforeShaper + live.value("PreDrive", 0)},
        {"output", curve.overall + live.value("PostDrive", 0) - curve.beforeShaper},
        {"mix", live.value("DryWet", 1)},
        {"tone", highestHertz},
        {"level_comp", 0},
    };
}

LiveValues saturatorLiveValues(const ParamView& p, LiveTarget& live) {
    constexpr std::pair<std::string_view, std::string_view> sourceNames[] = {{"logic.ClipDist", "Clip Distortion"},
                                                                             {"logic.ChromaGlow", "ChromaGlow"}};
    if (p["tone"] < 19000) live.approximated("tone left out");
    if (const std::string& source = p.stock().source; source != "live.Saturator") {
        live.approximated(
            fmt::format("{} as Saturator (Analog Clip)", lookUp(sourceNames, source).value_or("Distortion")));
    }
    const SaturatorCurve& curve = saturatorCurves[analogClip];
    // Undoes the reader's sums for Analog Clip, so a drive of 10.63 and an output of -0.71 become
    // a PreDrive of 11.67 and a PostDrive of -1.75. PostDrive cannot rise above 0, which limits
    // the output to 1.04 dB.
    return {
        {"PreDrive", live.clamp(p["drive"] - curve.beforeShaper, -36, 36, "drive")},
        {"PostDrive", live.clamp(p["output"] - curve.overall + curve.beforeShaper, -36, 0, "output")},
        {"Type", analogClip},
        {"ColorOn", false},
        {"DryWet", live.clamp(p["mix"], 0, 1, "mix")},
        {"PreDcFilter", false},
    };
}

Params overdriveFromLogic(const LogicSource& logic) {
    using namespace OverdriveSlot;
    return {
        {"drive", logic[drive]},
        {"tone", logic[tone]},
        {"output", logic[output]},
        {"level_comp", flag(logic.on(levelCompensation))},
        {"mix", 1},
    };
}

void overdriveLogicParams(const ParamView& p, LogicTarget& logic) {
    using namespace OverdriveSlot;
    // Distortion and Overdrive share their slots and this function, but Distortion's drive goes up
    // to 50 dB and Overdrive's to 24.
    logic[drive] = logic.clamp(p["drive"], 0, logic.device.key() == LogicKey::distortion ? 50 : 24, "drive");
    logic[tone] = clampAudible(logic, p["tone"], "tone");
    logic[output] = logic.clamp(p["output"], -40, 20, "output");
    logic[levelCompensation] = flag(p.on("level_comp"));
    if (p["mix"] < 0.999) logic.approximated("dry/wet left out (no mix control)");
}

Params clipDistortionFromLogic(const LogicSource& logic) {
    using namespace ClipDistortionSlot;
    // Collects the names of the controls in use that have no neutral key, so that one warning
    // lists them together.
    std::vector<std::string_view> lost;
    if (std::abs(logic[symmetry]) > 1e-6) lost.push_back("symmetry");
    if (cutsLows(logic[highPass])) lost.push_back("tone");
    if (cutsHighs(logic[clipFilter])) lost.push_back("clip filter");
    if (std::abs(logic[highShelf]) > 1e-6) lost.push_back("high shelf");
    if (!lost.empty()) logic.warn(fmt::format("Clip Distortion {} not converted", fmt::join(lost, " / ")));
    return {
        {"drive", logic[drive] + logic[inputGain]},
        {"tone", logic[lowPass]},
        {"output", logic[output]},
        {"mix", logic.percent(mix)},
        {"level_comp", 0},
    };
}

void clipDistortionLogicParams(const ParamView& p, LogicTarget& logic) {
    using namespace ClipDistortionSlot;
    const double wanted = finiteOr(p["drive"], 0);
    // The drive slot takes what fits in 0 to 50 dB and the input gain takes the rest: 60 becomes
    // 50 and 10, and -5 becomes 0 and -5. The reader adds the two again.
    logic[drive] = std::clamp(wanted, 0.0, 50.0);
    logic[inputGain] = logic.clamp(wanted - logic[drive], -30, 30, "drive");
    // The controls without a neutral key are opened or set to zero, the state in which the reader
    // reports nothing lost.
    logic[highPass] = lowestHertz;
    logic[clipFilter] = highestHertz;
    logic[symmetry] = logic[highShelf] = 0;
    logic[mix] = logic.clamp(p["mix"] * 100, 0, 100, "mix");
    logic[lowPass] = clampAudible(logic, p["tone"], "tone");
    logic[output] = logic.clamp(p["output"], -30, 30, "output");

    // Settings that came from Clip Distortion return to the same device, so the notes on its
    // different sound do not apply.
    if (p.stock().source == "logic.ClipDist") return;
    logic.approximated(
        "Clip Distortion is not flat at the top (-3 dB at 10 kHz, -12 dB at 20 kHz with its filters open)");
    if (cutsHighs(p["tone"])) logic.approximated("tone as LP Filter");
}

}  // namespace trell::StockFX

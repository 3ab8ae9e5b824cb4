/*
 * Translates between a hard, synced tremolo and an Alligator patch. For writing, gatorGate finds
 * the pattern, resolution, shift and two volumes that reproduce the tremolo, and alligator adds
 * the fixed controls and packs them as a device choice. For reading, alligatorStock accepts a
 * patch whose other controls hold the fixed values and computes the tremolo from the same tables.
 * Both directions give none when there is no match, so the tables and gatorFixed have to suit
 * both.
 */
#include "devices/stock/reason/Alligator.h"

#include "base/Collections.h"
#include "base/Interpolation.h"
#include "base/Numbers.h"
#include "devices/stock/Schema.h"
#include "devices/stock/reason/Patches.h"
#include "devices/stock/reason/ReasonFX.h"

namespace trell::ReasonFX {
namespace {

constexpr double tolerance = 1e-9;

// The dB at each value of "High Pass Volume" and of "Dry Volume", as measured.
constexpr Knot gatorGateDB[] = {{8, -20.45}, {16, -14.16}, {24, -10.36}, {32, -7.55}, {40, -5.34}, {48, -3.48},
                                {56, -1.85}, {64, -0.38},  {72, 0.94},   {80, 2.14},  {88, 3.28},  {96, 4.35},
                                {104, 5.34}, {112, 6.28},  {120, 7.21},  {127, 7.99}};
// The curve starts at 8, so the code treats a dry volume of 0 as silence without consulting it,
// and alligatorStock refuses 1 to 7.
constexpr Knot gatorDryDB[] = {{8, -42.62},  {16, -35.44}, {24, -30.71}, {32, -26.96}, {40, -23.72}, {48, -20.8},
                               {56, -18.08}, {64, -15.5},  {72, -13.02}, {80, -10.61}, {88, -8.25},  {96, -5.93},
                               {104, -3.65}, {112, -1.39}, {120, 0.86},  {127, 2.82}};
// This is the gain of the first knot of gatorGateDB, -20.45 dB, and has to change with it.
constexpr double shallowestDepth = 0.09495109992021983;  // the lowest level of the gate

int gatorVolume(std::span<const Knot> curve, double decibels) { return nearestWholeX(curve, decibels, 8, 127); }

// The pattern and the resolution alone.
std::optional<GatorGate> rhythmOf(double beats, double symmetry) {
    // Symmetry settles which pattern fits when lengths coincide. A cycle of 0.5 beats can be 1
    // step of 0.5, 2 of 0.25 or 4 of 0.125, with symmetries 0.5, 0.25 and 0.125. The volumes and
    // the shift stay 0 here until gatorGate fills them in.
    for (int resolution = 0; resolution < std::ssize(gatorSteps); ++resolution) {
        for (const GatorPattern& pattern : gatorPatterns) {
            if (std::abs(beats - gatorSteps[resolution] * pattern.period) <= tolerance &&
                std::abs(symmetry - 0.5 / pattern.period) <= tolerance) {
                return GatorGate{pattern, resolution};
            }
        }
    }
    return std::nullopt;
}

// The step of the cycle on which the gate opens. None when it opens between two.
std::optional<int> openStep(double beats, double offsetDegrees, double step) {
    // The offset runs against time, so it is negated and then wrapped into one cycle. With 1 beat,
    // an offset of 270 and steps of 0.25, the delay of -0.75 wraps to 0.25, which is step 1.
    const double delay = beats * (offsetDegrees / -360);
    const double steps = (delay - beats * std::floor(delay / beats)) / step;
    // Written as a negation so that NaN gives none too.
    if (!(std::abs(steps - roundHalfAway(steps)) <= 1e-6)) return std::nullopt;
    // Rounding can give the period itself when the delay falls just short of a full cycle;
    // gatorGate's floorMod brings that back to 0.
    return clampToInteger(roundHalfAway(steps), 0, gatorPatterns.back().period);
}

}  // namespace

// Built once and shared. Each value is both written to new patches and demanded of patches being
// read, so changing one also changes which patches alligatorStock recognises.
const GatorControls& gatorFixed() {
    static const GatorControls fixed = [] {
        GatorControls controls{
            {"Pattern Enable", 1},    {"Shuffle", 0},          {"Gate 1 Trig", 0},        {"Gate 2 Trig", 0},
            {"Gate 3 Trig", 0},       {"Amp Env Attack", 0},   {"Amp Env Decay", 127},    {"Amp Env Release", 0},
            {"Master Volume", 100},   {"Dry Pan", 0},          {"Dry Ducking", 0},        {"LFO Freq", 64},
            {"LFO Waveform", 0},      {"LFOSync", 0},          {"Delay Time", 32},        {"Delay Feedback", 0},
            {"DelaySync", 1},         {"Delay Pan", 0},        {"Phaser Rate", 0},        {"Phaser Feedback", 0},
            {"Filter Env Attack", 0}, {"Filter Env Decay", 0}, {"Filter Env Release", 0},
        };
        // Switches off the filter, modulation and effects of each band. The high-pass volume is
        // left out because it belongs to the single gate.
        for (const std::string band : {"High Pass ", "Band Pass ", "Low Pass "}) {
            for (const char* control :
                 {"Filter On", "Env Amount", "LFO Amount", "Drive Amount", "Phaser Amount", "Delay Amount", "Pan"}) {
                controls.emplace_back(band + control, 0);
            }
        }
        append(controls, GatorControls{{"Band Pass Volume", 0}, {"Low Pass Volume", 0}});
        return controls;
    }();
    return fixed;
}

GatorControls GatorGate::controls() const {
    GatorControls all = gatorFixed();
    append(all, GatorControls{{"Pattern", pattern.value},
                              {"Resolution", resolution},
                              {"Shift", shift},
                              {"High Pass Volume", gateVolume},
                              {"Dry Volume", dryVolume}});
    return all;
}

std::optional<GatorGate> gatorGate(const Stock::Params& tremolo) {
    const auto setting = [&](std::string_view key, double fallback) { return lookUp(tremolo, key).value_or(fallback); };
    const double beats = setting("beats", 1);
    const double depth = setting("depth", 1);
    // The fallbacks for smoothing and phase fail this test, so a tremolo without those settings is
    // refused. Phase may be any multiple of 360, which leaves both channels in step.
    const bool isHardGate = setting("sync", 1) >= 0.5 && setting("smoothing", 1) <= tolerance &&
                            std::abs(std::remainder(setting("phase", 180), 360)) <= tolerance;
    if (!isHardGate || !(depth >= shallowestDepth && depth <= 1 + tolerance)) return std::nullopt;

    auto gate = rhythmOf(beats, setting("symmetry", 0.5));
    const auto step = gate ? openStep(beats, setting("offset", 0), gatorSteps[gate->resolution]) : std::nullopt;
    if (!step) return std::nullopt;
    // Takes away the pattern's own starting step. For every 4th step, which starts on 2, opening
    // on step 1 gives -1, and floorMod turns that into a shift of 3.
    gate->shift = floorMod(*step - gate->pattern.baseShift, gate->pattern.period);
    // The correction is subtracted because the pattern adds it: at full depth, a correction of
    // -1.22 dB asks for a volume at +1.22 dB, between 72 and 80 on the curve.
    gate->gateVolume = gatorVolume(gatorGateDB, dbFromGain(std::min(depth, 1.0)) - gate->pattern.correction);
    // The dry signal supplies the level while the gate is closed, 1 - depth, and the open gate
    // adds the depth on top. At full depth that level is 0, which has no finite dB value, so the
    // volume is set to 0 directly.
    gate->dryVolume = depth >= 1 - tolerance ? 0 : gatorVolume(gatorDryDB, dbFromGain(1 - depth));
    return gate;
}

std::optional<Stock> alligatorStock(ByteView ptchParm) {
    const ReasonProperties v = echoValues(ptchParm);
    const auto whole = [&](std::string_view name, double fallback) {
        const double value = lookUp(v, name).value_or(fallback);
        return std::isfinite(value) ? std::optional(roundHalfAway(value)) : std::nullopt;
    };
    // These may differ from the fixed values. The LFO and delay amounts are held at 0 on every
    // band, and the decay has its own test below.
    static constexpr std::string_view free[] = {"Amp Env Decay", "LFO Freq",   "LFO Waveform",
                                                "LFOSync",       "Delay Time", "DelaySync"};
    for (const auto& [control, fixed] : gatorFixed()) {
        // A missing control reads as -1, which equals none of the fixed values, so an incomplete
        // patch is refused.
        if (!contains(free, control) && whole(control, -1) != fixed) return std::nullopt;
    }
    if (!v.contains("Amp Env Decay") || !(v.at("Amp Env Decay") >= 64)) return std::nullopt;
    const auto pattern = whole("Pattern", -1);
    const auto resolution = whole("Resolution", -1);
    const auto shift = whole("Shift", 0);
    const auto gate = whole("High Pass Volume", 0);
    const auto dry = whole("Dry Volume", 0);
    if (!pattern || !resolution || !shift || !gate || !dry) return std::nullopt;
    // Found by the control's value, which is not the row number: "every 2nd step" is value 3 in
    // the second row.
    const auto row = std::ranges::find(gatorPatterns, toInteger<int>(*pattern), &GatorPattern::value);
    if (row == gatorPatterns.end()) return std::nullopt;
    if (*resolution < 0 || *resolution > 4 || *gate < 8 || *gate > 127 || *dry > 127 || (*dry >= 1 && *dry <= 7)) {
        return std::nullopt;
    }
    const double step = gatorSteps[static_cast<size_t>(*resolution)];
    const int period = row->period;
    // Reverses the shift made in gatorGate: 3 + 2 is 5, and modulo 4 that is step 1.
    const auto off = floorMod(toInteger<int64_t>(*shift) + row->baseShift, period);
    const double cycle = step * period;
    const double open = step * static_cast<double>(off);
    const double gateLevel = gainFromDB(row->correction + interpolate(gatorGateDB, *gate));
    const double dryLevel = *dry < 1 ? 0 : gainFromDB(interpolate(gatorDryDB, *dry));
    // Depth is the gate's share of the open level, so two equal levels give 0.5 and the overall
    // loudness is not kept. Opening at 0.25 in a cycle of 1 beat gives an offset of 270. Opening
    // at the start gives 0 instead of 360.
    return StockFX::newStock("tremolo", "reason.Alligator",
                             {{"depth", round9(gateLevel / (gateLevel + dryLevel))},
                              {"sync", 1},
                              {"beats", round9(cycle)},
                              {"symmetry", round9(0.5 / period)},
                              {"smoothing", 0},
                              {"phase", 0},
                              {"offset", open < 1e-9 ? 0 : round9((cycle - open) / cycle * 360)}});
}

std::optional<DeviceChoice> alligator(const Stock::Params& params) {
    if (params.empty()) return std::nullopt;
    const std::optional<GatorGate> gate = gatorGate(params);
    if (!gate) return std::nullopt;
    NamedValues values;
    for (const auto& [control, value] : gate->controls()) values.emplace_back(control, value);
    std::vector<std::string> notes;
    if (gate->accentsSteps()) notes.emplace_back(gatorAccentNote);
    return DeviceChoice{DeviceKey::alligator, std::move(values), std::move(notes)};
}

}  // namespace trell::ReasonFX

/*
 * Expresses ChromaGlow through the neutral drive, output, mix and tone. The gain measured for the
 * drive knob is split in two: the part before the saturating stage joins the input level as drive,
 * and the rest joins the output level. Reading uses the curves of the stored model and warns of
 * what the neutral keys cannot carry. Writing uses Modern Tube's curves for everything, because
 * its gain before the stage is a straight line that a division can invert.
 */
#include "devices/stock/effects/ChromaGlow.h"

#include <fmt/format.h>

#include "devices/stock/effects/Band.h"

namespace trell::StockFX {
namespace {

namespace Slot = ChromaGlowSlot;

// One row per model, indexed by Logic's model number, so the order of the table matters.
struct Model {
    std::string_view name;
    std::array<std::string_view, 2> styles;
    size_t styleSlot;
    // Entry i belongs to knob position 5 * i, so the 21 entries of a measured model run from 0 to
    // 100.
    std::vector<double> overall;  // in its default style, at every `glowOverallStep`; empty if not measured
    // Unless empty, the corners must rise from knob 0 to knob 100, as the search in glowPre counts
    // on both ends.
    std::vector<GlowPoint> pre;
};

// clang-format off
const Model glowModels[] = {
    {"Retro Tube", {"Clean", "Colorful"}, 2,
     {0.14, 0.49, 1.06, 1.11, 0.73, 0.81, 0.25, 0.45, 0.79, 0.88, 0.77, 0.33, 0.42, 0.81, 1.3, 1.8, 2.57, 3.72, 5.34,
      8.57, 9.25},
     {{0, 0}, {25, 0}, {50, 5.2}, {75, 11.9}, {85, 15}, {100, 20.3}}},
    {"Modern Tube", {"Clean", "Colorful"}, 5,
     {-0.84, -0.61, -0.37, -0.18, -0.29, -0.12, 0.11, 0.59, 0.99, 1.49, 2.93, 3.89, 4.17, 4.89, 6.27, 7.61, 9.01,
      10.33, 11.9, 14.46, 19.58}},
    {"Magnetic", {"Colorful", "Clean"}, 4,
     {0.5, 1.05, 0.92, 0.93, 1.2, 1.49, 1.98, 2.35, 2.74, 3.11, 3.32, 3.68, 4.27, 5.13, 6.23, 7.6, 9.11, 11.05, 13.28,
      14.93, 16.36},
     {{0, 8.3}, {25, 13.4}, {50, 18.4}, {75, 22.1}, {85, 27.6}, {100, 34.4}}},
    {"Squeeze", {"Soft Press", "Hard Press"}, 6},
    {"Analog Preamp", {"Clean", "Colorful"}, 3,
     {-1.75, -0.75, 0.27, 0.88, 1.05, 1.25, 1.47, 1.69, 1.91, 2.17, 2.44, 2.53, 2.7, 2.95, 3.42, 4.19, 5.41, 7.23,
      8.37, 8.42, 7.98},
     {{0, 0}, {25, 0}, {50, 5.7}, {75, 11.7}, {85, 18.3}, {100, 20.2}}},
};
// clang-format on

// The default, the model that is written, and the stand-in for one that was not measured.
constexpr int modernTube = 1;
// The full knob, 0 to 100, thus covers 0 to 30 dB, which is the range the writer gives to it.
constexpr double modernTubeSlope = 0.3;  // dB per unit of the knob

int knownModel(int model) { return model >= 0 && model < std::ssize(glowModels) ? model : modernTube; }

// A knob that is not a number fails the comparison and becomes 0.
double heldKnob(double knob) { return knob > 0 ? std::min(knob, 100.0) : 0; }

void warnOfModel(const LogicSource& logic, const Model& model) {
    const int usualStyle = whole(logic.device.defaults[model.styleSlot]);
    const int stored = whole(logic[model.styleSlot]);
    // The style indexes a two-element array, so a stored value other than 0 or 1 gives way to the
    // device's default.
    const int style = stored == 0 || stored == 1 ? stored : usualStyle;
    logic.warn(fmt::format("ChromaGlow model {} ({}) not converted", model.name, model.styles[style]));
    if (model.overall.empty()) {
        logic.warn(
            "ChromaGlow Squeeze drive read with Modern Tube (Clean)'s measured law (a convention: Squeeze compresses)");
    } else if (style != usualStyle) {
        logic.warn("ChromaGlow style read as its model's default style (styles not measured: a convention)");
    }
}

void warnOfFilters(const LogicSource& logic) {
    // A high cut in just this form is fully described by its frequency, which the tone key
    // carries. Any other form is reported, but only if the high cut is on.
    const bool plainHighCut = whole(logic[Slot::highCutSlope]) == 4 &&
                              std::abs(logic[Slot::highCutResonance] - 0.71) <= 0.005 &&
                              !logic.on(Slot::highCutPosition);
    std::vector<std::string_view> lost;
    if (logic.on(Slot::highCutOn) && !plainHighCut) lost.push_back("high cut slope / resonance / position");
    if (logic.on(Slot::lowCutOn)) lost.push_back("low cut");
    if (logic.on(Slot::bypassBelowOn)) lost.push_back("bypass below");
    if (!lost.empty()) logic.warn(fmt::format("ChromaGlow {} not converted", fmt::join(lost, " / ")));
}

}  // namespace

int glowModel(std::span<const double> values) {
    // A vector too short to hold the slot, or a value that is not finite, counts as Modern Tube.
    return Slot::model < values.size() ? knownModel(whole(finiteOr(values[Slot::model], modernTube))) : modernTube;
}

double glowLevel(double stored) { return whole(stored * 10) / 10.0; }

std::span<const GlowPoint> glowPreTab(int model) { return glowModels[knownModel(model)].pre; }

double glowPre(double knob, int model) {
    const double at = heldKnob(knob);
    const auto points = glowPreTab(model);
    if (points.empty()) return at * modernTubeSlope;
    // The search starts at the second corner so that right[-1] exists, and the held knob never
    // exceeds the last corner at 100, so right is valid too. For Retro Tube at 60 the corners are
    // 50 and 75: 5.2 + 10 * 6.7 / 25 = 7.88 dB.
    const auto right = std::ranges::lower_bound(points.begin() + 1, points.end(), at, {}, &GlowPoint::knob);
    const GlowPoint& left = right[-1];
    return left.decibels + (at - left.knob) * (right->decibels - left.decibels) / (right->knob - left.knob);
}

double glowSSGain(double knob, int model) {
    const std::vector<double>& own = glowModels[knownModel(model)].overall;
    const std::vector<double>& gains = own.empty() ? glowModels[modernTube].overall : own;
    const double at = heldKnob(knob);
    // The cap at the last but one entry makes knob 100 the end of the last segment, where
    // gains[left + 1] still exists. Modern Tube at 12 uses entries 2 and 3: -0.37 + 2 * 0.19 / 5 =
    // -0.294 dB.
    const size_t left = clampToInteger<size_t>(at / glowOverallStep, 0, gains.size() - 2);
    return gains[left] + (at - glowOverallStep * left) * (gains[left + 1] - gains[left]) / glowOverallStep;
}

// With Modern Tube, levels at 0 and the knob at 50, the drive is 15 dB. The overall gain there is
// 2.93 dB, so the output becomes 2.93 - 15 = -12.07 dB.
Params chromaGlowFromLogic(const LogicSource& logic) {
    const int model = glowModel(logic.stored);
    warnOfModel(logic, glowModels[model]);
    warnOfFilters(logic);
    return {
        {"drive", glowLevel(logic[Slot::input]) + glowPre(logic[Slot::drive], model)},
        {"output", glowLevel(logic[Slot::output]) + glowPost(logic[Slot::drive], model)},
        {"mix", logic.percent(Slot::mix)},
        {"tone", logic.on(Slot::highCutOn) ? logic[Slot::highCut] : highestHertz},
        {"level_comp", 0},
    };
}

void chromaGlowLogicParams(const ParamView& p, LogicTarget& logic) {
    const double wanted = finiteOr(p["drive"], 0);
    // The knob takes what it can and the input level the remainder: 40 dB gives knob 100 and input
    // 10, and -5 dB gives knob 0 and input -5.
    const double byKnob = std::clamp(wanted, 0.0, 30.0);
    const bool filtered = cutsHighs(p["tone"]);
    logic[Slot::drive] = byKnob / modernTubeSlope;
    logic[Slot::input] = logic.clamp(wanted - byKnob, -60, 18, "drive");
    // Takes off the gain that the reader would add for this knob, so the drive slot has to be
    // written before this line.
    logic[Slot::output] = logic.clamp(p["output"] - glowPost(logic[Slot::drive], modernTube), -60, 18, "output");
    logic[Slot::mix] = logic.clamp(p["mix"] * 100, 0, 100, "mix");
    logic[Slot::highCutOn] = flag(filtered);
    logic[Slot::highCut] = filtered ? clampAudible(logic, p["tone"], "tone") : highestHertz;

    // Settings that were read from ChromaGlow itself end here, without the two notes below.
    if (p.stock().source == "logic.ChromaGlow") return;
    logic.approximated("written as Modern Tube (Clean)");
    if (filtered) logic.approximated("tone as High Cut");
}

}  // namespace trell::StockFX

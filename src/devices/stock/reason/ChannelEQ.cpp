// Reason's Channel EQ: a low cut, a high cut, LF and HF shelves that can be bells, and two mid bells.
#include <cmath>
#include <numbers>

#include "base/Collections.h"
#include "devices/stock/reason/Patches.h"
#include "devices/stock/reason/ReasonFX.h"

namespace trell::ReasonFX {

namespace {

struct Range {
    double lo;
    double hi;
};

constexpr std::pair<std::string_view, Range> ceqRange[] = {
    {"HPF", {20, 4000}},  {"LPF", {100, 20000}}, {"LF", {40, 600}},
    {"LMF", {200, 2000}}, {"HMF", {600, 7000}},  {"HF", {1500, 22000}},
};
constexpr double lowPassFactor = 1.085;

Range rangeOf(std::string_view slot) { return *lookUp(ceqRange, slot); }

double fixedQ(std::string_view slot) { return slot == "LF" ? 1.27 : 1.33; }
double shelfK(std::string_view slot) { return slot == "LF" ? 0.04575 : 0.045; }
double shelfMid(std::string_view slot) { return slot == "LF" ? 20 / std::numbers::pi : 3 / std::numbers::pi; }

// The Q of a mid bell at a knob and a gain.
double bellQ(bool eMode, double knob, double gain) {
    const double g = std::pow(10.0, std::abs(gain) / 40);
    return eMode ? 0.692 * std::pow(3.649, knob) / g : 0.0695 * std::pow(3.598, knob) * g;
}

}  // namespace

double ceqShelfMidHz(std::string_view slot, double frequency, double gain) {
    const double p = 1 - std::abs(gain) * shelfK(slot);
    return frequency * shelfMid(slot) * std::sqrt(p);
}

double ceqShelfDB(std::string_view slot, double frequency, double gain) {
    const double p = 1 - std::abs(gain) * shelfK(slot);
    double level = 0;
    if (slot == "HF") {
        level = -20 * std::log10(p);
    } else {
        const double b = std::exp(-frequency / 1200);
        level = 20 * std::log10((1 - b) / (1 - std::pow(b, p)));
    }
    return gain < 0 ? -level : level;
}

std::optional<Eq> eqFrom(std::string_view type, ByteView patch) {
    if (type != "se.propellerheads.ChannelEQ" || patch.empty()) return std::nullopt;
    const ReasonProperties v = xmlValues(patch);
    const auto value = [&](std::string_view name, double fallback) { return lookUp(v, name).value_or(fallback); };
    const bool eMode = value("E Mode On", 0) >= 0.5;
    Eq eq;
    if (value("HPF On", 0) >= 0.5) {
        eq.bands.push_back({.type = EqBandType::highPass,
                            .freq = round9(20 * std::pow(200.0, value("HPF Frequency", 0))),
                            .slope = 18});
    }
    for (const std::string_view slot : {"LF", "LMF", "HMF", "HF"}) {
        const std::string name(slot);
        const double gain = value(name + " Gain", 0.5) * 40 - 20;
        if (!v.contains(name + " Gain") || std::abs(gain) < 1e-9) continue;
        const Range range = rangeOf(slot);
        const double frequency = range.lo * std::pow(range.hi / range.lo, value(name + " Frequency", 0.5));
        const bool outer = slot == "LF" || slot == "HF";
        if (outer && value(name + " Bell On", 0) >= 0.5) {
            eq.bands.push_back(
                {.type = EqBandType::bell, .freq = round9(frequency), .gain = round9(gain), .q = fixedQ(slot)});
        } else if (outer) {
            eq.bands.push_back({.type = slot == "LF" ? EqBandType::lowShelf : EqBandType::highShelf,
                                .freq = round9(ceqShelfMidHz(slot, frequency, gain)),
                                .gain = round9(ceqShelfDB(slot, frequency, gain))});
        } else {
            eq.bands.push_back({.type = EqBandType::bell,
                                .freq = round9(frequency),
                                .gain = round9(gain),
                                .q = round9(bellQ(eMode, value(name + " Q", 0.5), gain))});
        }
    }
    if (value("LPF On", 0) >= 0.5) {
        eq.bands.push_back({.type = EqBandType::lowPass,
                            .freq = round9(100 * std::pow(200.0, value("LPF Frequency", 1)) * lowPassFactor)});
    }
    eq.outputGain = round9(value("Gain", 0.5) * 36 - 18) + 0.0;
    return eq;
}

}  // namespace trell::ReasonFX

/*
 * Reads a device's stored values with defaults for absent ones, and holds the measured data for
 * the older reverb and the cabinets. The translations and the problem texts both read through it,
 * so they see the same numbers.
 */
#include "tracker/effects/Settings.h"

#include <fmt/core.h>

#include "base/Collections.h"
#include "base/Interpolation.h"
#include "base/NumberText.h"
#include "base/Text.h"

namespace trell::RenoiseFX {
namespace {

// Room size and seconds, as measured.
constexpr Knot legacyReverbT60[] = {{0.2, 0.76}, {0.4, 1.04},  {0.6, 1.71}, {0.8, 3.17},
                                    {0.9, 4.99}, {0.95, 7.18}, {1, 12.25}};

// The position is the device's cabinet number, so the order must stay: number 2 is Black Twin.
constexpr Cabinet cabinets[] = {
    {"All Classic", -2.91}, {"Black Deluxe", -0.86},   {"Black Twin", 0.19},   {"Boro Jazz", -7.27},
    {"Del DG-10", -3.15},   {"Event Off-Axis", -2.02}, {"Tweed Deluxe", -1.9}, {"Graft Bass", -5.51},
    {"Highway 100", -1.71}, {"Lin Vintage", -2.61},    {"Pod 4x12", 0.93},     {"Flextone Crunch", -2.19},
    {"Mans Deluxe", -2.54}, {"Marsh Off-Axis", 1.34},  {"Marsh ST 70", -0.82}, {"Rand Clean", -2.43},
    {"Amp Direct", -2.52},  {"Breakdown", -5.03},
};

}  // namespace

// Rounds to nine decimals by way of text. Adding 0.0 turns a negative zero into a plain one.
double r9(double value) { return parseDouble(fmt::format("{:.9f}", value)).value_or(value) + 0.0; }

std::optional<double> Settings::find(std::string_view name) const {
    const double* value = findValue(device_.values, name);
    return value ? std::optional(*value) : std::nullopt;
}

int Settings::selector(std::string_view name, int fallback) const {
    return clampToInteger(roundHalfEven((*this)(name, fallback)));
}

std::string Settings::text(std::string_view name, std::string_view fallback) const {
    const std::string* found = findValue(device_.text, name);
    return found ? *found : std::string(fallback);
}

Levels Settings::levels(std::string_view wet, std::string_view dry, double full) const {
    // Negative levels count as silent. With nothing stored the result is fully wet: 1 and 0.
    return {std::max((*this)(wet, full), 0.0) / full, std::max((*this)(dry, 0), 0.0) / full};
}

// The model's name gives the poles: "4P Moog", "Butterworth 8n".
double Settings::filterSlope() const {
    for (std::string word : split(text("Model"), ' ')) {
        if (!word.ends_with('P') && !word.ends_with('n')) continue;
        word.pop_back();
        // What precedes the letter must be all digits: "4P" gives 24 dB and "8n" gives 48, while a
        // word that merely ends in n is passed over.
        if (word.find_first_not_of("0123456789") != word.npos) continue;
        if (const auto poles = parseInteger(word)) return 6.0 * static_cast<double>(*poles);
    }
    return 24;
}

double legacyReverbDecay(double roomSize) {
    std::vector<Knot> logarithms;
    // Interpolating the logarithms makes the decay grow by ratios: a size of 0.3 gives about 0.89
    // s, where a straight line gives 0.9.
    for (const auto [size, seconds] : legacyReverbT60) logarithms.push_back({size, std::log(seconds)});
    return std::exp(interpolate(logarithms, roomSize));
}

const Cabinet& cabinetOf(const Settings& settings) {
    // A number beyond the list takes the nearest end instead of reading outside it.
    return cabinets[std::clamp<ptrdiff_t>(settings.selector("Cabinet"), 0, std::ssize(cabinets) - 1)];
}

}  // namespace trell::RenoiseFX

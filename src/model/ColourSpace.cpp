/*
 * Parses hex colours, converts them from sRGB to CIELAB and measures how different two of them
 * look with the CIEDE2000 formula. Parsing yields bytes, `lab` linearises and weights them, and
 * the distance functions work on the resulting lightness, chroma and hue. Hues are in degrees
 * throughout, and grey has hue 0.
 */
#include "model/ColourSpace.h"

#include <fmt/core.h>

#include <cmath>
#include <numbers>

#include "base/Bytes.h"

namespace trell::Colours {
namespace {

constexpr double degreesPerRadian = 180 / std::numbers::pi;
// Halves the weight of lightness against chroma and hue: lightness 45 against 55 counts as 5, not
// 10.
constexpr double lightnessWeight = 2;

double square(double x) { return x * x; }
double sine(double degrees) { return std::sin(degrees / degreesPerRadian); }
double cosine(double degrees) { return std::cos(degrees / degreesPerRadian); }

double linearLight(int component) {
    const double v = component / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// The straight part replaces the cube root near black, where that would be too steep. Both give
// 6/29 at the limit, so there is no jump.
double perceived(double t) { return t > 216.0 / 24389 ? std::pow(t, 1.0 / 3) : (24389.0 / 27 * t + 16) / 116; }

// 0 for grey, rising towards 1.
double vividness(double chroma) { return std::sqrt(std::pow(chroma, 7) / (std::pow(chroma, 7) + std::pow(25.0, 7))); }

// The signed short way round the circle: from 350 to 10 is 20, not -340.
double hueChange(double from, double to) {
    const double change = to - from;
    return change > 180 ? change - 360 : change < -180 ? change + 360 : change;
}

// The middle of the shorter arc: 350 and 30 sum to 380, which wraps to 20 and gives 10, where a
// plain mean would give 190.
double meanHue(double first, double second) {
    const double sum = first + second;
    if (std::abs(first - second) <= 180) return sum / 2;
    return (sum < 360 ? sum + 360 : sum - 360) / 2;
}

}  // namespace

double Lab::chroma() const { return std::sqrt(a * a + b * b); }

double Lab::hue() const {
    if (chroma() == 0) return 0;
    const double degrees = std::atan2(b, a) * degreesPerRadian;
    return degrees < 0 ? degrees + 360 : degrees;
}

// The "#" is optional, and the last two of eight digits are checked but dropped. The size check
// ensures that three bytes exist before they are indexed.
std::optional<RGB> parseHex(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string_view digits = std::string_view(*text).substr(text->starts_with('#') ? 1 : 0);
    if (digits.size() != 6 && digits.size() != 8) return std::nullopt;
    const auto bytes = fromHex(digits);
    if (!bytes || bytes->size() * 2 != digits.size()) return std::nullopt;
    return RGB{(*bytes)[0], (*bytes)[1], (*bytes)[2]};
}

std::optional<std::string> norm(const std::optional<std::string>& text) {
    const auto colour = parseHex(text);
    if (!colour) return std::nullopt;
    return fmt::format("#{:02x}{:02x}{:02x}", colour->red, colour->green, colour->blue);
}

Lab lab(RGB colour) {
    const double r = linearLight(colour.red);
    const double g = linearLight(colour.green);
    const double b = linearLight(colour.blue);
    // The divisors are the D65 white point, so white comes out as lightness 100 with `a` and `b`
    // at about 0.
    const double x = perceived((0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047);
    const double y = perceived(0.2126729 * r + 0.7151522 * g + 0.072175 * b);
    const double z = perceived((0.0193339 * r + 0.119192 * g + 0.9503041 * b) / 1.08883);
    return {116 * y - 16, 500 * (x - y), 200 * (y - z)};
}

double hueDistance(const Lab& first, const Lab& second) { return std::abs(hueChange(first.hue(), second.hue())); }

double deltaE(const Lab& first, const Lab& second) {
    // Stretches `a` by up to half for colours near grey and hardly at all for vivid ones. It needs
    // the chroma from before the stretch; everything below uses the stretched colours.
    const double stretch = 1 + 0.5 * (1 - vividness((first.chroma() + second.chroma()) / 2));
    const Lab p{first.lightness, first.a * stretch, first.b};
    const Lab q{second.lightness, second.a * stretch, second.b};
    const double chromaProduct = p.chroma() * q.chroma();
    const double chroma = (p.chroma() + q.chroma()) / 2;
    // If either colour is grey its hue is 0, so the sum is the other's hue; averaging would halve
    // it.
    const double hue = chromaProduct == 0 ? p.hue() + q.hue() : meanHue(p.hue(), q.hue());
    const double offMiddle = square((p.lightness + q.lightness) / 2 - 50);
    const double hueWeight =
        1 - 0.17 * cosine(hue - 30) + 0.24 * cosine(2 * hue) + 0.32 * cosine(3 * hue + 6) - 0.20 * cosine(4 * hue - 63);

    const double lightnessTerm =
        (q.lightness - p.lightness) / (lightnessWeight * (1 + 0.015 * offMiddle / std::sqrt(20 + offMiddle)));
    const double chromaTerm = (q.chroma() - p.chroma()) / (1 + 0.045 * chroma);
    const double hueTerm =
        2 * std::sqrt(chromaProduct) * sine(hueChange(p.hue(), q.hue()) / 2) / (1 + 0.015 * chroma * hueWeight);
    // Matters only around hue 275, the blues, where chroma and hue differences interact; the
    // exponential fades it out elsewhere.
    const double rotation = -sine(60 * std::exp(-square((hue - 275) / 25))) * 2 * vividness(chroma);
    return std::sqrt(square(lightnessTerm) + square(chromaTerm) + square(hueTerm) + rotation * chromaTerm * hueTerm);
}

}  // namespace trell::Colours

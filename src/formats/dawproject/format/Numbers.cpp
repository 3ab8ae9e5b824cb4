#include "formats/dawproject/format/Numbers.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>

namespace trell::DAWproject {

namespace {

// Without trailing zeros, nor a point that ends the text; "0" for negative zero.
std::string trimmedFixed(std::string_view text) {
    if (text.find('.') != std::string_view::npos) {
        while (text.ends_with('0')) text.remove_suffix(1);
        if (text.ends_with('.')) text.remove_suffix(1);
    }
    return text.empty() || text == "-0" ? "0" : std::string(text);
}

// Whether the double's shortest text is also the double rounded to `digits` decimals: a multiple of 2^-digits has at
// most so many decimals, and no shorter text reads back as it while its unit in the last place, at most its size times
// 2^-52, is below a tenth of the last decimal's.
constexpr std::array<double, 18> powersOfTen = [] {
    std::array<double, 18> powers{};
    double power = 1;
    for (double& each : powers) {
        each = power;
        power *= 10;
    }
    return powers;
}();

// Below these, a number shown to so many decimals is less than 2^52 / 10 of its last decimals.
constexpr std::array<double, 18> smallEnough = [] {
    std::array<double, 18> limits{};
    for (size_t digits = 0; digits < limits.size(); ++digits) limits[digits] = 0x1p52 / powersOfTen[digits] / 10;
    return limits;
}();

bool shortestIsRounded(double value, int digits) {
    const double scaled = std::ldexp(value, digits);
    return std::abs(value) < smallEnough[static_cast<size_t>(digits)] && std::trunc(scaled) == scaled;
}

// Any other number that small, rounded to its decimals: the one multiplication by their power of ten comes within a
// thirty-second of the true product, so the nearest whole number is the true product's unless that lies near a half,
// which is left to the exact rounding.
std::optional<std::string> nearestDecimals(double value, int digits) {
    if (!(std::abs(value) < smallEnough[static_cast<size_t>(digits)])) return std::nullopt;
    const double scaled = value * powersOfTen[static_cast<size_t>(digits)];
    const double below = std::floor(scaled);
    const double fraction = scaled - below;
    if (std::abs(fraction - 0.5) < 0.125) return std::nullopt;
    const auto whole = static_cast<int64_t>(fraction > 0.5 ? below + 1 : below);
    std::array<char, 24> buffer;
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), whole < 0 ? -whole : whole);
    const std::string_view number(buffer.data(), written.ptr);
    const auto decimals = static_cast<size_t>(digits);
    std::string text = whole < 0 ? "-" : "";
    if (number.size() <= decimals) {
        text.append("0.").append(decimals - number.size(), '0').append(number);
    } else {
        text.append(number.substr(0, number.size() - decimals));
        if (decimals > 0) text.append(".").append(number.substr(number.size() - decimals));
    }
    return trimmedFixed(text);
}

// The text of such a number, which is its exact value: a whole number of halves, quarters and so on down to 2^-digits,
// that many halves being that many fives of tenths. Its last decimal is a 5, so there are no zeros to trim.
std::string exactDyadic(double value, int digits) {
    auto halves = static_cast<int64_t>(std::ldexp(value, digits));
    int decimals = digits;
    while (decimals > 0 && halves % 2 == 0) {
        halves /= 2;
        --decimals;
    }
    int64_t tenths = halves;  // within 2^52 / 10 by `shortestIsRounded`
    for (int i = 0; i < decimals; ++i) tenths *= 5;
    std::array<char, 24> buffer;
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), tenths < 0 ? -tenths : tenths);
    std::string_view whole(buffer.data(), written.ptr);
    std::string text = tenths < 0 ? "-" : "";
    if (decimals == 0) return text.append(whole);
    const auto shown = static_cast<size_t>(decimals);
    if (whole.size() <= shown) {
        text.append("0.").append(shown - whole.size(), '0').append(whole);
    } else {
        text.append(whole.substr(0, whole.size() - shown)).append(".").append(whole.substr(whole.size() - shown));
    }
    return text;
}

}  // namespace

std::string fmtNum(double value, int digits) {
    if (!std::isfinite(value)) return "0";
    if (digits < 0 || digits > 17) return trimmedFixed(fmt::format("{:.{}f}", value, digits));
    // Exactly rounded, as fmt's fixed notation is, but much faster: a DAWproject holds millions of these. Most
    // numbers of a song (beats, their halves and quarters) are written as they are.
    if (shortestIsRounded(value, digits)) return exactDyadic(value, digits);
    if (auto near = nearestDecimals(value, digits)) return std::move(*near);
    // 309 digits before the point and 17 after it fit.
    std::array<char, 340> buffer;
    const auto written =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, digits);
    return trimmedFixed(std::string_view(buffer.data(), written.ptr));
}

std::string exactText(double value) { return fmt::format("{:.17g}", value); }

double asWritten(double value, int digits) {
    // Its text is its value.
    if (std::isfinite(value) && digits >= 0 && digits <= 17 && shortestIsRounded(value, digits)) return value + 0.0;
    const std::string text = fmtNum(value, digits);
    double result = value;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

}  // namespace trell::DAWproject

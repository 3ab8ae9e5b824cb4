#include "formats/dawproject/format/Numbers.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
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

// The first eighteen powers of a base, from its 0th.
template <class Number>
constexpr std::array<Number, 18> powersOf(Number base) {
    std::array<Number, 18> powers{};
    Number power = 1;
    for (Number& each : powers) {
        each = power;
        power *= base;
    }
    return powers;
}

constexpr auto powersOfTen = powersOf(10.0);
constexpr auto powersOfTwo = powersOf(2.0);
constexpr auto powersOfFive = powersOf(int64_t{5});
constexpr auto wholePowersOfTen = powersOf(uint64_t{10});

// Below these, a number shown to so many decimals is less than 2^52 / 10 of its last decimals.
constexpr std::array<double, 18> smallEnough = [] {
    std::array<double, 18> limits{};
    for (size_t digits = 0; digits < limits.size(); ++digits) limits[digits] = 0x1p52 / powersOfTen[digits] / 10;
    return limits;
}();

// Whether the double's shortest text is also the double rounded to `digits` decimals: a multiple of 2^-digits has at
// most so many decimals, and no shorter text reads back as it while its unit in the last place, at most its size times
// 2^-52, is below a tenth of the last decimal's.
// Multiplying by a power of two is exact, as ldexp is, below these limits.
bool shortestIsRounded(double value, int digits) {
    if (!(std::abs(value) < smallEnough[static_cast<size_t>(digits)])) return false;
    const double scaled = value * powersOfTwo[static_cast<size_t>(digits)];
    return std::trunc(scaled) == scaled;
}

constexpr std::array<char, 200> digitPairs = [] {
    std::array<char, 200> pairs{};
    for (size_t number = 0; number < 100; ++number) {
        pairs[2 * number] = static_cast<char>('0' + number / 10);
        pairs[2 * number + 1] = static_cast<char>('0' + number % 10);
    }
    return pairs;
}();

// The decimal digits of the number, ending at `end`, two at a time; returns where they begin. With `exactly`, so many
// digits, with leading zeros.
char* digitsBefore(char* end, uint64_t number, int exactly = 0) {
    for (; number >= 100 || exactly > 2; number /= 100, exactly -= 2) {
        end -= 2;
        std::memcpy(end, &digitPairs[2 * (number % 100)], 2);
    }
    if (number >= 10 || exactly == 2) {
        end -= 2;
        std::memcpy(end, &digitPairs[2 * number], 2);
    } else {
        *--end = static_cast<char>('0' + number);
    }
    return end;
}

// The text of a whole number of 10^-decimals: its digits with the point put in, trailing zeros and a point that
// ends the text dropped.
std::string scaledText(int64_t scaled, int decimals) {
    if (scaled == 0) return "0";
    std::array<char, 48> buffer;
    char* const end = buffer.data() + buffer.size();
    const uint64_t magnitude = scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
    const uint64_t unit = wholePowersOfTen[static_cast<size_t>(decimals)];
    uint64_t fraction = magnitude % unit;
    char* begin = end;
    if (fraction > 0) {
        int shown = decimals;
        for (; fraction % 10 == 0; fraction /= 10) --shown;
        begin = digitsBefore(begin, fraction, shown);
        *--begin = '.';
    }
    begin = digitsBefore(begin, magnitude / unit);
    if (scaled < 0) *--begin = '-';
    return std::string(begin, end);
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
    return scaledText(static_cast<int64_t>(fraction > 0.5 ? below + 1 : below), digits);
}

// The texts after the point of the sixty-fourths, which have at most six decimals: ".5" for 32, "" for 0.
const std::array<std::string, 64>& sixtyFourths() {
    static const std::array<std::string, 64> texts = [] {
        std::array<std::string, 64> made;
        for (size_t part = 1; part < made.size(); ++part) {
            const std::string millionths = std::to_string(part * 15'625);
            made[part] = "." + std::string(6 - millionths.size(), '0') + millionths;
            while (made[part].ends_with('0')) made[part].pop_back();
        }
        return made;
    }();
    return texts;
}

// The text of such a number, which is its exact value: a whole number of halves, quarters and so on down to 2^-digits,
// that many halves being that many fives of tenths, within 2^52 / 10 by `shortestIsRounded`. Most are sixty-fourths
// (beats, their halves and quarters), whose decimals are looked up.
std::string exactDyadic(double value, int digits) {
    constexpr double sixtyFour = 64;
    const double inSixtyFourths = value * sixtyFour;
    if (digits >= 6 && std::trunc(inSixtyFourths) == inSixtyFourths) {
        const auto parts = static_cast<int64_t>(inSixtyFourths);
        const uint64_t magnitude = parts < 0 ? 0 - static_cast<uint64_t>(parts) : static_cast<uint64_t>(parts);
        const std::string& decimals = sixtyFourths()[magnitude % 64];
        std::array<char, 32> buffer;
        char* const end = buffer.data() + buffer.size();
        char* begin = end - decimals.size();
        std::memcpy(begin, decimals.data(), decimals.size());
        begin = digitsBefore(begin, magnitude / 64);
        if (parts < 0) *--begin = '-';
        return std::string(begin, end);
    }
    const auto parts = static_cast<int64_t>(value * powersOfTwo[static_cast<size_t>(digits)]);
    return scaledText(parts * powersOfFive[static_cast<size_t>(digits)], digits);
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

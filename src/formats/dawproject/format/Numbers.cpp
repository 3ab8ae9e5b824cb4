#include "formats/dawproject/format/Numbers.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace trell::DAWproject {

namespace {

// A fixed-point text written at `begin`, without trailing zeros, nor a point that ends it, and "0" for negative
// zero: its new end.
char* trimFixed(char* begin, char* end) {
    if (std::find(begin, end, '.') != end) {
        while (end[-1] == '0') --end;
        if (end[-1] == '.') --end;
    }
    if (end - begin != 2 || begin[0] != '-' || begin[1] != '0') return end;
    *begin = '0';
    return begin + 1;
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

// The double as a whole number of 2^-digits, when its shortest text is also the double rounded to `digits` decimals: a
// multiple of 2^-digits has at most so many decimals, and no shorter text reads back as it while its unit in the last
// place, at most its size times 2^-52, is below a tenth of the last decimal's.
// Multiplying by a power of two is exact, as ldexp is, below these limits, and the product is below 2^52.
std::optional<int64_t> dyadicParts(double value, int digits) {
    if (!(std::abs(value) < smallEnough[static_cast<size_t>(digits)])) return std::nullopt;
    const double scaled = value * powersOfTwo[static_cast<size_t>(digits)];
    const auto parts = static_cast<int64_t>(scaled);
    if (static_cast<double>(parts) != scaled) return std::nullopt;
    return parts;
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

// How many decimal digits the number has, at least one.
int digitCount(uint64_t number) {
    int count = 1;
    for (; number >= 100; number /= 100) count += 2;
    return count + (number >= 10 ? 1 : 0);
}

// The decimal digits of the number, from `to`; returns their end.
char* putWhole(char* to, uint64_t number) {
    if (number < 10) {
        *to = static_cast<char>('0' + number);
        return to + 1;
    }
    char* const end = to + digitCount(number);
    digitsBefore(end, number);
    return end;
}

char* putSign(char* to, bool negative) {
    *to = '-';
    return to + (negative ? 1 : 0);
}

uint64_t magnitudeOf(int64_t number) {
    return number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
}

// The text of a whole number of 10^-decimals: its digits with the point put in, trailing zeros and a point that
// ends the text dropped.
char* putScaled(char* to, int64_t scaled, int decimals) {
    const uint64_t magnitude = magnitudeOf(scaled);
    const uint64_t unit = wholePowersOfTen[static_cast<size_t>(decimals)];
    to = putWhole(putSign(to, scaled < 0), magnitude / unit);
    uint64_t fraction = magnitude % unit;
    if (fraction == 0) return to;
    int shown = decimals;
    for (; fraction % 10 == 0; fraction /= 10) --shown;
    *to++ = '.';
    char* const end = to + shown;
    digitsBefore(end, fraction, shown);
    return end;
}

// Any other number that small, rounded to its decimals: the one multiplication by their power of ten comes within a
// thirty-second of the true product, so the nearest whole number is the true product's unless that lies near a half,
// which is left to the exact rounding. Null when it is.
char* putNearest(char* to, double value, int digits) {
    if (!(std::abs(value) < smallEnough[static_cast<size_t>(digits)])) return nullptr;
    const double scaled = value * powersOfTen[static_cast<size_t>(digits)];
    auto below = static_cast<int64_t>(scaled);  // the whole number below it: the cast goes towards 0
    if (static_cast<double>(below) > scaled) --below;
    const double fraction = scaled - static_cast<double>(below);
    if (std::abs(fraction - 0.5) < 0.125) return nullptr;
    return putScaled(to, fraction > 0.5 ? below + 1 : below, digits);
}

// A short text, kept in eight bytes so that it is moved in one.
struct ShortText {
    std::array<char, 8> bytes{};
    size_t size = 0;
};

// The texts after the point of the sixty-fourths, which have at most six decimals: ".5" for 32, "" for 0.
constexpr std::array<ShortText, 64> sixtyFourths = [] {
    std::array<ShortText, 64> texts{};
    for (size_t part = 1; part < texts.size(); ++part) {
        ShortText& text = texts[part];
        uint64_t millionths = part * 15'625;
        text.size = 7;
        for (; millionths % 10 == 0; millionths /= 10) --text.size;
        text.bytes[0] = '.';
        for (size_t at = text.size - 1; at > 0; --at, millionths /= 10)
            text.bytes[at] = static_cast<char>('0' + millionths % 10);
    }
    return texts;
}();

// The text of a number of so many parts of 2^-digits, which is its exact value: that many halves are that many fives of
// tenths, within 2^52 / 10 by `dyadicParts`. Most are sixty-fourths (beats, their halves and quarters), whose decimals
// are looked up.
char* putDyadic(char* to, int64_t parts, int digits) {
    if (const int64_t perSixtyFourth = int64_t{1} << std::max(digits - 6, 0);
        digits >= 6 && parts % perSixtyFourth == 0) {
        const int64_t sixtyFourthParts = parts / perSixtyFourth;
        const uint64_t magnitude = magnitudeOf(sixtyFourthParts);
        to = putWhole(putSign(to, sixtyFourthParts < 0), magnitude / 64);
        const ShortText& decimals = sixtyFourths[magnitude % 64];
        std::memcpy(to, decimals.bytes.data(), decimals.bytes.size());
        return to + decimals.size;
    }
    return putScaled(to, parts * powersOfFive[static_cast<size_t>(digits)], digits);
}

}  // namespace

char* putNum(char* to, double value, int digits) {
    if (!std::isfinite(value)) {
        *to = '0';
        return to + 1;
    }
    // Exactly rounded, as fixed notation is, but much faster: a DAWproject holds millions of these. Most numbers of a
    // song (beats, their halves and quarters) are written as they are.
    if (const std::optional<int64_t> parts = dyadicParts(value, digits)) return putDyadic(to, *parts, digits);
    if (char* end = putNearest(to, value, digits)) return end;
    const auto written = std::to_chars(to, to + mostNumberBytes, value, std::chars_format::fixed, digits);
    return trimFixed(to, written.ptr);
}

std::string fmtNum(double value, int digits) {
    if (!std::isfinite(value)) return "0";
    if (digits < 0 || digits > 17) {
        std::string text = fmt::format("{:.{}f}", value, digits);
        text.resize(static_cast<size_t>(trimFixed(text.data(), text.data() + text.size()) - text.data()));
        return text;
    }
    std::array<char, mostNumberBytes> text;
    return std::string(text.data(), putNum(text.data(), value, digits));
}

std::string exactText(double value) { return fmt::format("{:.17g}", value); }

double asWritten(double value, int digits) {
    // Its text is its value.
    if (std::isfinite(value) && digits >= 0 && digits <= 17 && dyadicParts(value, digits)) return value + 0.0;
    const std::string text = fmtNum(value, digits);
    double result = value;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

}  // namespace trell::DAWproject

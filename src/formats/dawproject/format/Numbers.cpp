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

using namespace NumberParts;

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

constexpr auto powersOfFive = powersOf(int64_t{5});
constexpr auto wholePowersOfTen = powersOf(uint64_t{10});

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

char* putSign(char* to, bool negative) {
    *to = '-';
    return to + (negative ? 1 : 0);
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

}  // namespace

namespace NumberParts {

char* putLongWhole(char* to, uint64_t number) {
    char* const end = to + digitCount(number);
    digitsBefore(end, number);
    return end;
}

// Any number but a sixty-fourth shown with six decimals or more. A whole number of halves, quarters and so on down to
// 2^-digits is its exact value, that many halves being that many fives of tenths, within 2^52 / 10 by `dyadicParts`.
char* putOtherNum(char* to, double value, int digits) {
    if (!std::isfinite(value)) {
        *to = '0';
        return to + 1;
    }
    if (const std::optional<int64_t> parts = dyadicParts(value, digits))
        return putScaled(to, *parts * powersOfFive[static_cast<size_t>(digits)], digits);
    if (char* end = putNearest(to, value, digits)) return end;
    const auto written = std::to_chars(to, to + mostNumberBytes, value, std::chars_format::fixed, digits);
    return trimFixed(to, written.ptr);
}

// What a document holds for a number that is not a whole number of 2^-digits.
double readBack(double value, int digits) {
    const std::string text = fmtNum(value, digits);
    double result = value;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

}  // namespace NumberParts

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

}  // namespace trell::DAWproject

// Number texts of DAWproject documents and of the round-trip records.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace trell::DAWproject {

// Fixed point with `digits` decimals, trailing zeros and point dropped; "0" for what is not finite and for "-0".
std::string fmtNum(double value, int digits = 6);

// The most bytes that `putNum` writes: 309 digits before the point, 17 after it, a sign and the point.
inline constexpr size_t mostNumberBytes = 340;

// `fmtNum`'s text, for 0 to 17 digits, written at `to`, which has room for `mostNumberBytes`; returns its end. Bytes
// past the end may have been written over.
inline char* putNum(char* to, double value, int digits = 6);

// The number as a document holds it once written with `fmtNum`.
inline double asWritten(double value, int digits = 6);

// Seventeen significant digits: reads back as the same double.
std::string exactText(double value);

// A finite value, or `fallback`.
inline double finiteOr(double value, double fallback) { return value - value == 0 ? value : fallback; }

// How `putNum` and `asWritten` tell and write, without a call, the numbers that nearly all of a song is made of.
namespace NumberParts {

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

inline constexpr auto powersOfTen = powersOf(10.0);
inline constexpr auto powersOfTwo = powersOf(2.0);

// Below these, a number shown to so many decimals is less than 2^52 / 10 of its last decimals.
inline constexpr std::array<double, 18> smallEnough = [] {
    std::array<double, 18> limits{};
    for (size_t digits = 0; digits < limits.size(); ++digits) limits[digits] = 0x1p52 / powersOfTen[digits] / 10;
    return limits;
}();

// The double as a whole number of 2^-digits, when its shortest text is also the double rounded to `digits` decimals: a
// multiple of 2^-digits has at most so many decimals, and no shorter text reads back as it while its unit in the last
// place, at most its size times 2^-52, is below a tenth of the last decimal's.
// Multiplying by a power of two is exact, as ldexp is, below these limits, and the product is below 2^52.
inline std::optional<int64_t> dyadicParts(double value, int digits) {
    if (!(std::abs(value) < smallEnough[static_cast<size_t>(digits)])) return std::nullopt;
    const double scaled = value * powersOfTwo[static_cast<size_t>(digits)];
    const auto parts = static_cast<int64_t>(scaled);
    if (static_cast<double>(parts) != scaled) return std::nullopt;
    return parts;
}

inline constexpr std::array<char, 200> digitPairs = [] {
    std::array<char, 200> pairs{};
    for (size_t number = 0; number < 100; ++number) {
        pairs[2 * number] = static_cast<char>('0' + number / 10);
        pairs[2 * number + 1] = static_cast<char>('0' + number % 10);
    }
    return pairs;
}();

// The decimal digits of a number from 100 up, from `to`; returns their end.
char* putLongWhole(char* to, uint64_t number);

// The decimal digits of the number, from `to`; returns their end.
inline char* putWhole(char* to, uint64_t number) {
    if (number < 10) {
        *to = static_cast<char>('0' + number);
        return to + 1;
    }
    if (number < 100) {
        std::memcpy(to, &digitPairs[2 * number], 2);
        return to + 2;
    }
    return putLongWhole(to, number);
}

inline uint64_t magnitudeOf(int64_t number) {
    return number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
}

// A short text, kept in eight bytes so that it is moved in one.
struct ShortText {
    std::array<char, 8> bytes{};
    size_t size = 0;
};

// The texts after the point of the sixty-fourths, which have at most six decimals: ".5" for 32, "" for 0.
inline constexpr std::array<ShortText, 64> sixtyFourths = [] {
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

// The text of a whole number of sixty-fourths, which is its exact value: its decimals are looked up.
inline char* putSixtyFourths(char* to, int64_t parts) {
    *to = '-';
    to += parts < 0 ? 1 : 0;
    const uint64_t magnitude = magnitudeOf(parts);
    to = putWhole(to, magnitude / 64);
    const ShortText& decimals = sixtyFourths[magnitude % 64];
    std::memcpy(to, decimals.bytes.data(), decimals.bytes.size());
    return to + decimals.size;
}

// Any other number, as `putNum` writes it.
char* putOtherNum(char* to, double value, int digits);
// What a document holds for a number that is not a whole number of 2^-digits, as `asWritten` tells it.
double readBack(double value, int digits);

}  // namespace NumberParts

inline char* putNum(char* to, double value, int digits) {
    // Exactly rounded, as fixed notation is, but much faster: a DAWproject holds millions of these. Most numbers of a
    // song (beats, their halves and quarters) are sixty-fourths, written as they are.
    if (digits >= 6) {
        const int64_t perSixtyFourth = int64_t{1} << (digits - 6);
        const std::optional<int64_t> parts = NumberParts::dyadicParts(value, digits);
        if (parts && *parts % perSixtyFourth == 0) return NumberParts::putSixtyFourths(to, *parts / perSixtyFourth);
    }
    return NumberParts::putOtherNum(to, value, digits);
}

inline double asWritten(double value, int digits) {
    // Its text is its value.
    if (digits >= 0 && digits <= 17 && NumberParts::dyadicParts(value, digits)) return value + 0.0;
    return NumberParts::readBack(value, digits);
}

}  // namespace trell::DAWproject

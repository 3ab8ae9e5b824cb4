// Rounding, and the checked ways from one kind of number to another.
#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <source_location>
#include <string_view>
#include <utility>

namespace trell {

// 2.5 gives 2, 3.5 gives 4.
inline double roundHalfEven(double x) { return std::nearbyint(x); }
// 2.5 gives 3, -2.5 gives -2.
inline double roundHalfUp(double x) { return std::floor(x + 0.5); }
// 2.5 gives 3, -2.5 gives -3.
inline double roundHalfAway(double x) { return std::round(x); }

// The whole ticks, at `perBeat` to the beat, that lie from `start` to `end` (beats): from the start's nearest tick to
// the end's, halves to even. A span's length is never rounded apart from its start, so spans that meet between two
// ticks meet on one. Not finite when either end is not.
inline double ticksBetween(double start, double end, double perBeat) {
    return roundHalfEven(end * perBeat) - roundHalfEven(start * perBeat);
}

// Division that rounds down, and its remainder, which is never negative. The divisor is above 0.
template <std::signed_integral T>
constexpr T floorDiv(T value, std::type_identity_t<T> divisor) {
    return value / divisor - (value % divisor < 0);
}

template <std::signed_integral T>
constexpr T floorMod(T value, std::type_identity_t<T> divisor) {
    const T rest = value % divisor;
    return rest < 0 ? rest + divisor : rest;
}

// The level that stands for silence where a setting in decibels holds no less.
inline constexpr double silentDB = -144;

inline double gainFromDB(double decibels) { return std::pow(10.0, decibels / 20); }
// Minus infinity for silence.
inline double dbFromGain(double gain) {
    return gain > 0 ? 20 * std::log10(gain) : -std::numeric_limits<double>::infinity();
}
// A 32-bit number given unsigned as the signed number of the same bits, and back; a number outside both ranges stays.
inline constexpr int64_t signed32(int64_t value) { return value > INT32_MAX ? value - (int64_t{1} << 32) : value; }
inline constexpr int64_t unsigned32(int64_t value) {
    return value < 0 && value >= INT32_MIN ? value + (int64_t{1} << 32) : value;
}

// No lower than `floor`, the level at which a setting stands for silence.
inline double dbFromGain(double gain, double floor) { return std::max(dbFromGain(gain), floor); }

namespace detail {
[[noreturn]] void failOutOfRange(std::string_view what, double value, std::source_location where);
}

// The only way from a double to an integer. Drops the fraction, and fails when the rest does not fit.
template <std::integral T = int>
T toInteger(double x, std::string_view what = "a number in the song",
            std::source_location where = std::source_location::current()) {
    constexpr auto lowest = static_cast<double>(std::numeric_limits<T>::min());
    constexpr auto pastHighest = 2 * static_cast<double>(std::numeric_limits<T>::max() / 2 + 1);
    if (!(std::trunc(x) >= lowest && x < pastHighest)) detail::failOutOfRange(what, x, where);
    return static_cast<T>(x);
}

// `toInteger` of the value held within low...high. What is not a number counts as 0.
template <std::integral T = int>
T clampToInteger(double x, std::type_identity_t<T> low = std::numeric_limits<T>::min(),
                 std::type_identity_t<T> high = std::numeric_limits<T>::max()) {
    if (std::isnan(x)) x = 0;
    if (x <= static_cast<double>(low)) return low;
    if (x >= static_cast<double>(high)) return high;
    // Strictly between two values of T, so the fraction dropped, it is one.
    return static_cast<T>(x);
}

// An integer as a smaller type, typically a field of a file. Fails when it does not fit.
template <std::integral T, std::integral From>
T narrow(From value, std::string_view what, std::source_location where = std::source_location::current()) {
    if (!std::in_range<T>(value)) detail::failOutOfRange(what, static_cast<double>(value), where);
    return static_cast<T>(value);
}

}  // namespace trell

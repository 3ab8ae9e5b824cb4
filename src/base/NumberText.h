// Numbers from and to text, whatever the locale. For the C formats use fmt: "{:g}", "{:.2f}".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trell {

// The whole text as a finite number in decimal or exponent form, with an optional sign and no white space.
std::optional<double> parseDouble(std::string_view text);
// The same of a text that ends at its zero byte, as a parsed document holds its values: read without measuring it.
// Inline, for the readers of long lists of numbers.
inline std::optional<double> parseTerminatedDouble(const char* text);

// The whole text as an integer, with an optional sign and no white space.
std::optional<int64_t> parseInteger(std::string_view text, int base = 10);
// The same in decimal of a text that ends at its zero byte. Inline, for the readers of long lists of numbers, many of
// them whole; a fraction is told at its point, without a search.
inline std::optional<int64_t> parseTerminatedInteger(const char* text);

// The shortest text that reads back as the same number, and shows that it is no integer: "1.0", "0.25", "1e-07".
std::string realText(double value);

namespace detail {

// Where a text ends: at a pointer past it, or at its zero byte. A zero byte is neither digit nor point, so a text that
// ends at one goes on until what is read stops by itself.
struct ZeroByte {};
inline bool goesOn(const char* at, const char* end) { return at != end; }
inline bool goesOn(const char*, ZeroByte) { return true; }
inline bool endsAt(const char* at, const char* end) { return at == end; }
inline bool endsAt(const char* at, ZeroByte) { return *at == '\0'; }

// Adds the digits from `at` on to `whole`; gives where they end.
template <class End>
inline const char* readDigits(const char* at, End end, uint64_t& whole) {
    for (unsigned digit; goesOn(at, end) && (digit = static_cast<unsigned char>(*at) - unsigned{'0'}) < 10; ++at)
        whole = whole * 10 + digit;
    return at;
}

inline constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                         1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};

// Most numbers in songs are plain decimals of a few digits. Such a number is exact as a whole number of at most 2^53
// divided by a power of ten, both exact doubles, and the one division rounds as reading the text does. Gives false
// for any other text.
template <class End>
inline bool plainDecimal(const char* at, End end, double& value) {
    constexpr uint64_t mostExact = uint64_t{1} << 53;
    constexpr size_t mostDigits = std::size(powersOfTen) - 1;  // past them the whole number may wrap around
    if (!goesOn(at, end)) return false;
    const bool negative = *at == '-';
    if (negative || *at == '+') ++at;
    uint64_t whole = 0;
    const char* stop = readDigits(at, end, whole);
    size_t digits = static_cast<size_t>(stop - at);
    size_t decimals = 0;
    if (goesOn(stop, end) && *stop == '.') {
        const char* const first = stop + 1;
        stop = readDigits(first, end, whole);
        decimals = static_cast<size_t>(stop - first);
        digits += decimals;
    }
    if (!endsAt(stop, end) || digits == 0 || digits > mostDigits || whole > mostExact) return false;
    value = static_cast<double>(static_cast<int64_t>(whole)) / powersOfTen[decimals];
    if (negative) value = -value;
    return true;
}

// Most numbers of a document are unsigned plain decimals, "15.25" or "64": their digits are read in one tight loop
// each side of the point, with no sign, count or bound to weigh on the way, and only a number of more than 15 digits,
// which may pass 2^53, is weighed as `plainDecimal` weighs it. So the value is what `plainDecimal` makes of the same
// text, and a text that begins with a digit and is refused here is refused there too. Gives false for any other
// text, which the general ways read.
struct ShortDecimal {
    uint64_t digits = 0;  // all of them, as one whole number
    size_t decimals = 0;  // those after the point
    bool point = false;
};
[[gnu::always_inline]] inline bool shortDecimal(const char* at, ShortDecimal& read) {
    constexpr size_t surelyExact = 15;  // digits that make a whole number below 2^53, whichever they are
    constexpr size_t mostDigits = std::size(powersOfTen) - 1;
    constexpr uint64_t mostExact = uint64_t{1} << 53;
    // Each byte is told by what it gives less '0': a digit below 10, the point and the zero byte far above.
    const auto digitAt = [](const char* byte) { return uint64_t{static_cast<unsigned char>(*byte)} - '0'; };
    constexpr uint64_t point = uint64_t{'.'} - '0';
    constexpr uint64_t end = uint64_t{0} - '0';
    uint64_t digit = digitAt(at);
    if (digit >= 10) return false;
    const char* const first = at;
    uint64_t digits = 0;
    do {
        digits = digits * 10 + digit;
        digit = digitAt(++at);
    } while (digit < 10);
    size_t count = static_cast<size_t>(at - first);
    size_t decimals = 0;
    const bool pointed = digit == point;
    if (pointed) {
        const char* const fraction = at + 1;
        while ((digit = digitAt(++at)) < 10) digits = digits * 10 + digit;
        decimals = static_cast<size_t>(at - fraction);
        count += decimals;
    }
    if (digit != end) return false;
    if (count > surelyExact && (count > mostDigits || digits > mostExact)) return false;
    read = {digits, decimals, pointed};
    return true;
}

// Exponents, long digits and what is no number; kept out of the way of plain decimals.
std::optional<double> anyDecimal(std::string_view text);
// What the quick way leaves of a text that ends at its zero byte: signs, a point first, long digits and what is no
// number.
std::optional<double> anyTerminatedDecimal(const char* text);
std::optional<int64_t> anyTerminatedInteger(const char* text);

}  // namespace detail

// Inline, the quick way alone; the others are calls of their own.
[[gnu::always_inline]] inline std::optional<int64_t> parseTerminatedInteger(const char* text) {
    if (detail::ShortDecimal read; detail::shortDecimal(text, read)) {
        if (read.point) return std::nullopt;
        return static_cast<int64_t>(read.digits);
    }
    return detail::anyTerminatedInteger(text);
}

[[gnu::always_inline]] inline std::optional<double> parseTerminatedDouble(const char* text) {
    if (detail::ShortDecimal read; detail::shortDecimal(text, read)) {
        return static_cast<double>(static_cast<int64_t>(read.digits)) / detail::powersOfTen[read.decimals];
    }
    return detail::anyTerminatedDecimal(text);
}

}  // namespace trell

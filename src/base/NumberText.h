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
// The same with `fallback` where the text is no number.
inline double parseTerminatedDoubleOr(const char* text, double fallback);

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

// What a decimal's digits, taken as one whole number, are divided by: indexed by the bytes from its point on, so 0
// without a point and one more than the digits after it with one. "15.25" is 1525 divided by the entry 3, 100.
inline constexpr double divisors[] = {1e0,  1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                      1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
inline constexpr size_t mostDigits = std::size(divisors) - 2;  // past them the whole number may wrap around
inline constexpr uint64_t mostExact = uint64_t{1} << 53;

// Most numbers in songs are plain decimals of a few digits. Such a number is exact as a whole number of at most 2^53
// divided by a power of ten, both exact doubles, and the one division rounds as reading the text does. Gives false
// for any other text.
template <class End>
inline bool plainDecimal(const char* at, End end, double& value) {
    if (!goesOn(at, end)) return false;
    const bool negative = *at == '-';
    if (negative || *at == '+') ++at;
    uint64_t whole = 0;
    const char* stop = readDigits(at, end, whole);
    size_t digits = static_cast<size_t>(stop - at);
    size_t fromPoint = 0;
    if (goesOn(stop, end) && *stop == '.') {
        const char* const point = stop;
        stop = readDigits(point + 1, end, whole);
        fromPoint = static_cast<size_t>(stop - point);
        digits += fromPoint - 1;
    }
    if (!endsAt(stop, end) || digits == 0 || digits > mostDigits || whole > mostExact) return false;
    value = static_cast<double>(static_cast<int64_t>(whole)) / divisors[fromPoint];
    if (negative) value = -value;
    return true;
}

}  // namespace detail

// Most numbers of a document are unsigned plain decimals, "15.25" or "64". Such a text is read without a sign, count
// or bound to weigh on the way: its first bytes each at their own place, so that where the number ends and its point
// lies are known to the compiler, and the rest of a longer one in one loop each side of the point. Only a text of more
// than 15 bytes, which may pass 2^53, is weighed as `plainDecimal` weighs it. So the value is what `plainDecimal`
// makes of the same text, and a text that begins with a digit and is refused here is refused there too. Gives false
// for any other text, which the general ways read. Inline, for the readers of long lists of numbers; a caller that
// reads a number its own way where it is whole takes it from here.
// Left unset until a number is read into it, so that reading one sets nothing aside first.
struct ShortDecimal {
    uint64_t digits;   // all of them, as one whole number
    size_t fromPoint;  // the bytes from the point on, as `detail::divisors` counts them

    bool whole() const { return fromPoint == 0; }
    double value() const { return static_cast<double>(static_cast<int64_t>(digits)) / detail::divisors[fromPoint]; }
};

namespace detail {

// Each byte is told by what it gives less '0': a digit below 10, the point and the zero byte far above.
[[gnu::always_inline]] inline unsigned digitOf(char byte) {
    return unsigned{static_cast<unsigned char>(byte)} - unsigned{'0'};
}
inline constexpr unsigned pointDigit = unsigned{'.'} - '0';
inline constexpr unsigned endDigit = 0u - '0';

// The bytes of a short decimal that are each read at their own place: as many as most numbers of a song take.
inline constexpr size_t placedBytes = 8;

// The rest of a short decimal longer than those, from `at` on: `digits` are those before it, and `point` is where
// the point lies, null while the whole part goes on.
bool shortDecimalFrom(const char* text, const char* at, const char* point, uint64_t digits, ShortDecimal& read);

// Its byte at `at`, the digits before it read into `digits`, and its point at `point`, 0 while there is none (a
// point comes after a digit). A byte is read only when the one before it was a digit or the point, so never past
// the zero byte.
template <size_t at, size_t point>
[[gnu::always_inline]] inline bool shortDecimalAt(const char* text, uint64_t digits, ShortDecimal& read) {
    const unsigned digit = digitOf(text[at]);
    if (digit < 10) {
        if constexpr (at + 1 < placedBytes) {
            return shortDecimalAt<at + 1, point>(text, digits * 10 + digit, read);
        } else {
            return shortDecimalFrom(text, text + at + 1, point == 0 ? nullptr : text + point, digits * 10 + digit,
                                    read);
        }
    }
    if constexpr (point == 0) {
        if (digit == pointDigit) return shortDecimalAt<at + 1, at>(text, digits, read);
    }
    if (digit != endDigit) return false;
    read = {digits, point == 0 ? 0 : at - point};
    return true;
}

}  // namespace detail

[[gnu::always_inline]] inline bool shortDecimal(const char* text, ShortDecimal& read) {
    const unsigned digit = detail::digitOf(text[0]);
    return digit < 10 && detail::shortDecimalAt<1, 0>(text, digit, read);
}

namespace detail {

// Exponents, long digits and what is no number; kept out of the way of plain decimals.
std::optional<double> anyDecimal(std::string_view text);
// What the quick way leaves of a text that ends at its zero byte: signs, a point first, long digits and what is no
// number.
std::optional<double> anyTerminatedDecimal(const char* text);
std::optional<int64_t> anyTerminatedInteger(const char* text);
// The same with a number for none, so that the quick way's caller takes a number from either.
double anyTerminatedDecimalOr(const char* text, double fallback);

}  // namespace detail

// Inline, the quick way alone; the others are calls of their own.
[[gnu::always_inline]] inline std::optional<int64_t> parseTerminatedInteger(const char* text) {
    if (ShortDecimal read; shortDecimal(text, read)) {
        if (!read.whole()) return std::nullopt;
        return static_cast<int64_t>(read.digits);
    }
    return detail::anyTerminatedInteger(text);
}

[[gnu::always_inline]] inline std::optional<double> parseTerminatedDouble(const char* text) {
    if (ShortDecimal read; shortDecimal(text, read)) return read.value();
    return detail::anyTerminatedDecimal(text);
}

[[gnu::always_inline]] inline double parseTerminatedDoubleOr(const char* text, double fallback) {
    if (ShortDecimal read; shortDecimal(text, read)) return read.value();
    return detail::anyTerminatedDecimalOr(text, fallback);
}

}  // namespace trell

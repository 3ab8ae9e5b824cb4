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

// Most numbers of a document are unsigned plain decimals of a few bytes, "15.25" or "64". Such a text is read a byte
// at its own place at a time, so that where the number ends and where its point lies are known to the compiler, with
// no sign, count or bound to weigh on the way. Its digits are at most 19, and make a whole number of at most 2^53,
// which only more than 15 of them can pass: so the value is what `plainDecimal` makes of the same text. Gives false
// for any other text, longer ones too, which the general ways read. Inline, for the readers of long lists of numbers; a
// caller that reads a number its own way where it is whole takes it from here.
struct ShortDecimal {
    // Left unset until a number is read into them, so that reading one sets nothing aside first.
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

inline constexpr size_t surelyExact = 15;  // digits that make a whole number below 2^53, whichever they are
// The bytes read where the number is asked for, as many as most numbers of a song take; those after them are read
// in a call of their own.
inline constexpr size_t inlineBytes = 8;

template <size_t at, size_t point>
bool shortDecimalAt(const char* text, uint64_t digits, ShortDecimal& read);

// The bytes from `inlineBytes` on, in a call of their own for each place of the point before them.
template <size_t at, size_t point>
[[gnu::noinline]] bool shortDecimalBeyond(const char* text, uint64_t digits, ShortDecimal& read) {
    return shortDecimalAt<at, point>(text, digits, read);
}

template <size_t at, size_t point>
[[gnu::always_inline]] inline bool shortDecimalNext(const char* text, uint64_t digits, ShortDecimal& read) {
    if constexpr (at == inlineBytes) {
        return shortDecimalBeyond<at, point>(text, digits, read);
    } else {
        return shortDecimalAt<at, point>(text, digits, read);
    }
}

// Its byte at `at`, the digits before it read into `digits`, and its point at `point`, 0 while there is none (a
// point comes after a digit). A byte is read only when the one before it was a digit or the point, so never past
// the zero byte.
template <size_t at, size_t point>
[[gnu::always_inline]] inline bool shortDecimalAt(const char* text, uint64_t digits, ShortDecimal& read) {
    constexpr size_t digitsBefore = at - (point != 0);
    const unsigned digit = digitOf(text[at]);
    if constexpr (digitsBefore < mostDigits) {
        if (digit < 10) return shortDecimalNext<at + 1, point>(text, digits * 10 + digit, read);
        if constexpr (point == 0) {
            if (digit == pointDigit) return shortDecimalNext<at + 1, at>(text, digits, read);
        }
    }
    if (digit != endDigit) return false;
    if constexpr (digitsBefore > surelyExact) {
        if (digits > mostExact) return false;
    }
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

#include "base/NumberText.h"

#include <fmt/core.h>

#include <charconv>
#include <cmath>

namespace trell {
namespace {

template <class T, class... Options>
std::optional<T> parseWhole(std::string_view text, Options... options) {
    // from_chars knows no plus sign.
    if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
    T value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, options...);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// Where a text ends: at a pointer past it, or at its zero byte. A zero byte is neither digit nor point, so a text that
// ends at one goes on until what is read stops by itself.
struct ZeroByte {};
bool goesOn(const char* at, const char* end) { return at != end; }
bool goesOn(const char*, ZeroByte) { return true; }
bool endsAt(const char* at, const char* end) { return at == end; }
bool endsAt(const char* at, ZeroByte) { return *at == '\0'; }

// Adds the digits from `at` on to `whole`; gives where they end.
template <class End>
const char* readDigits(const char* at, End end, uint64_t& whole) {
    for (unsigned digit; goesOn(at, end) && (digit = static_cast<unsigned char>(*at) - unsigned{'0'}) < 10; ++at)
        whole = whole * 10 + digit;
    return at;
}

// Most numbers in songs are plain decimals of a few digits. Such a number is exact as a whole number of at most 2^53
// divided by a power of ten, both exact doubles, and the one division rounds as reading the text does. Gives false
// for any other text.
template <class End>
bool plainDecimal(const char* at, End end, double& value) {
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                        1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
    constexpr uint64_t mostExact = uint64_t{1} << 53;
    constexpr size_t mostDigits = std::size(powers) - 1;  // past them the whole number may wrap around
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
    value = static_cast<double>(static_cast<int64_t>(whole)) / powers[decimals];
    if (negative) value = -value;
    return true;
}

// Exponents, long digits and what is no number; kept out of the way of plain decimals.
[[gnu::noinline]] std::optional<double> anyDecimal(std::string_view text) {
    const auto value = parseWhole<double>(text);
    return value && std::isfinite(*value) ? value : std::nullopt;
}

}  // namespace

std::optional<double> parseDouble(std::string_view text) {
    double value = 0;
    if (plainDecimal(text.data(), text.data() + text.size(), value)) return value;
    return anyDecimal(text);
}

std::optional<double> parseTerminatedDouble(const char* text) {
    double value = 0;
    if (plainDecimal(text, ZeroByte{}, value)) return value;
    return anyDecimal(text);
}

std::optional<int64_t> parseInteger(std::string_view text, int base) { return parseWhole<int64_t>(text, base); }

std::string realText(double value) {
    std::string text = fmt::format("{}", value);
    if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
    return text;
}

}  // namespace trell

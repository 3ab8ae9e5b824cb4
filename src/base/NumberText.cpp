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

// Adds the digits from `at` on to `whole`; gives where they end.
const char* readDigits(const char* at, const char* end, uint64_t& whole) {
    for (unsigned digit; at != end && (digit = static_cast<unsigned char>(*at) - unsigned{'0'}) < 10; ++at)
        whole = whole * 10 + digit;
    return at;
}

// Most numbers in songs are plain decimals of a few digits. Such a number is exact as a whole number of at most 2^53
// divided by a power of ten, both exact doubles, and the one division rounds as reading the text does. Gives false
// for any other text; `text` is not empty.
bool plainDecimal(std::string_view text, double& value) {
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                        1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
    constexpr uint64_t mostExact = uint64_t{1} << 53;
    constexpr size_t mostDigits = std::size(powers) - 1;  // past them the whole number may wrap around
    const char* at = text.data();
    const char* const end = at + text.size();
    const bool negative = *at == '-';
    if (negative || *at == '+') ++at;
    uint64_t whole = 0;
    const char* const point = readDigits(at, end, whole);
    size_t digits = static_cast<size_t>(point - at);
    size_t decimals = 0;
    if (point != end) {
        if (*point != '.') return false;
        const char* const stop = readDigits(point + 1, end, whole);
        if (stop != end) return false;
        decimals = static_cast<size_t>(stop - point - 1);
        digits += decimals;
    }
    if (digits == 0 || digits > mostDigits || whole > mostExact) return false;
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
    if (!text.empty() && plainDecimal(text, value)) return value;
    return anyDecimal(text);
}

std::optional<int64_t> parseInteger(std::string_view text, int base) { return parseWhole<int64_t>(text, base); }

std::string realText(double value) {
    std::string text = fmt::format("{}", value);
    if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
    return text;
}

}  // namespace trell

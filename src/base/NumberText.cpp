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

// Most numbers in songs are short plain decimals. Such a number is exact as a whole number of at most 15 digits
// divided by a power of ten, both exact doubles, and the one division rounds as reading the text does.
std::optional<double> shortDecimal(std::string_view text) {
    static constexpr double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    constexpr size_t mostDigits = 15;
    const char* at = text.data();
    const char* const end = at + text.size();
    const bool negative = at != end && *at == '-';
    if (at != end && (*at == '-' || *at == '+')) ++at;
    // Past the most digits the number wraps around, and is then not taken.
    uint64_t whole = 0;
    const auto digits = [&] {
        const char* const first = at;
        for (; at != end && static_cast<unsigned char>(*at - '0') < 10; ++at) whole = whole * 10 + (*at - '0');
        return static_cast<size_t>(at - first);
    };
    const size_t before = digits();
    size_t decimals = 0;
    if (at != end && *at == '.') {
        ++at;
        decimals = digits();
    }
    if (at != end || before + decimals == 0 || before + decimals > mostDigits) return std::nullopt;
    const double value = static_cast<double>(whole) / powers[decimals];
    return negative ? -value : value;
}

}  // namespace

std::optional<double> parseDouble(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (const auto value = shortDecimal(text)) return value;
    const auto value = parseWhole<double>(text);
    return value && std::isfinite(*value) ? value : std::nullopt;
}

std::optional<int64_t> parseInteger(std::string_view text, int base) { return parseWhole<int64_t>(text, base); }

std::string realText(double value) {
    std::string text = fmt::format("{}", value);
    if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
    return text;
}

}  // namespace trell

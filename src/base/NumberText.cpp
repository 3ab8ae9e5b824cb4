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
    size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) at = 1;
    int64_t whole = 0;
    int digits = 0;
    int decimals = 0;
    bool point = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9' || ++digits > 15) return std::nullopt;
        whole = whole * 10 + (c - '0');
        if (point) ++decimals;
    }
    if (digits == 0) return std::nullopt;
    const double value = static_cast<double>(whole) / powers[decimals];
    return negative ? -value : value;
}

}  // namespace

std::optional<double> parseDouble(std::string_view text) {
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

#include "base/NumberText.h"

#include <fmt/compile.h>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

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

}  // namespace

std::optional<double> detail::anyDecimal(std::string_view text) {
    const auto value = parseWhole<double>(text);
    return value && std::isfinite(*value) ? value : std::nullopt;
}

double detail::anyTerminatedDecimalOr(const char* text, double fallback) {
    double value = 0;
    // What begins with a digit was weighed as a plain decimal already.
    const bool digitFirst = static_cast<unsigned char>(*text) - unsigned{'0'} < 10;
    if (!digitFirst && plainDecimal(text, ZeroByte{}, value)) return value;
    return anyDecimal(text).value_or(fallback);
}

std::optional<double> detail::anyTerminatedDecimal(const char* text) {
    // A number read is finite, so that no number stands for none.
    const double value = anyTerminatedDecimalOr(text, std::numeric_limits<double>::quiet_NaN());
    return std::isnan(value) ? std::nullopt : std::optional(value);
}

std::optional<int64_t> detail::anyTerminatedInteger(const char* text) {
    // Up to 18 digits cannot overflow; a longer number takes the general reading.
    constexpr size_t mostSafeDigits = 18;
    const char* at = text;
    const bool negative = *at == '-';
    if (negative || *at == '+') ++at;
    uint64_t whole = 0;
    const char* const stop = readDigits(at, ZeroByte{}, whole);
    const auto digits = static_cast<size_t>(stop - at);
    if (*stop != '\0' || digits == 0) return std::nullopt;
    if (digits > mostSafeDigits) return parseInteger(text);
    const auto value = static_cast<int64_t>(whole);
    return negative ? -value : value;
}

std::optional<double> parseDouble(std::string_view text) {
    double value = 0;
    if (detail::plainDecimal(text.data(), text.data() + text.size(), value)) return value;
    return detail::anyDecimal(text);
}

std::optional<int64_t> parseInteger(std::string_view text, int base) { return parseWhole<int64_t>(text, base); }

std::string realText(double value) {
    // The shortest text of a double takes 24 bytes at most. The format is compiled, not read at each call.
    std::array<char, 32> text;
    char* end = fmt::format_to(text.data(), FMT_COMPILE("{}"), value);
    // A whole number still reads as a real one.
    if (std::string_view(text.data(), end).find_first_not_of("-0123456789") == std::string_view::npos) {
        *end++ = '.';
        *end++ = '0';
    }
    return {text.data(), end};
}

}  // namespace trell

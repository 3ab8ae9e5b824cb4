#include "formats/dawproject/format/Numbers.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace trell::DAWproject {

namespace {

// Without trailing zeros, nor a point that ends the text; "0" for negative zero.
std::string trimmedFixed(std::string_view text) {
    if (text.find('.') != std::string_view::npos) {
        while (text.ends_with('0')) text.remove_suffix(1);
        if (text.ends_with('.')) text.remove_suffix(1);
    }
    return text.empty() || text == "-0" ? "0" : std::string(text);
}

// Whether the double's shortest text is also the double rounded to `digits` decimals: a multiple of 2^-digits has at
// most so many decimals, and no shorter text reads back as it while its unit in the last place, at most its size times
// 2^-52, is below a tenth of the last decimal's.
bool shortestIsRounded(double value, int digits) {
    static constexpr auto limits = [] {
        std::array<double, 18> result{};
        double power = 1;
        for (double& limit : result) {
            limit = 0x1p52 / power / 10;
            power *= 10;
        }
        return result;
    }();
    const double scaled = std::ldexp(value, digits);
    return std::abs(value) < limits[static_cast<size_t>(digits)] && std::trunc(scaled) == scaled;
}

}  // namespace

std::string fmtNum(double value, int digits) {
    if (!std::isfinite(value)) return "0";
    if (digits < 0 || digits > 17) return trimmedFixed(fmt::format("{:.{}f}", value, digits));
    // Exactly rounded, as fmt's fixed notation is, but much faster: a DAWproject holds millions of these. 309 digits
    // before the point and 17 after it fit.
    std::array<char, 340> buffer;
    if (shortestIsRounded(value, digits)) {
        // Most numbers of a song (beats, their halves and quarters) are such, and the shortest text is the quickest.
        const auto shortest =
            std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
        const std::string_view text(buffer.data(), shortest.ptr);
        const size_t point = text.find('.');
        if (point == std::string_view::npos || text.size() - point - 1 <= static_cast<size_t>(digits))
            return trimmedFixed(text);
    }
    const auto written =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, digits);
    return trimmedFixed(std::string_view(buffer.data(), written.ptr));
}

std::string exactText(double value) { return fmt::format("{:.17g}", value); }

double asWritten(double value, int digits) {
    const std::string text = fmtNum(value, digits);
    double result = value;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

}  // namespace trell::DAWproject

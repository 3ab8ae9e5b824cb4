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

}  // namespace

std::string fmtNum(double value, int digits) {
    if (!std::isfinite(value)) return "0";
    if (digits < 0 || digits > 17) return trimmedFixed(fmt::format("{:.{}f}", value, digits));
    // Exactly rounded, as fmt's fixed notation is, but much faster: a DAWproject holds millions of these. 309 digits
    // before the point and 17 after it fit.
    std::array<char, 340> buffer;
    const auto written =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, digits);
    return trimmedFixed(std::string_view(buffer.data(), written.ptr));
}

std::string exactText(double value) { return fmt::format("{:.17g}", value); }

}  // namespace trell::DAWproject

#include "formats/dawproject/format/Numbers.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

namespace trell::DAWproject {

std::string fmtNum(double value, int digits) {
    if (!std::isfinite(value)) return "0";
    std::string text = fmt::format("{:.{}f}", value, digits);
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && (text.back() == '0' || text.back() == '.')) {
            const bool point = text.back() == '.';
            text.pop_back();
            if (point) break;
        }
    }
    return text.empty() || text == "-0" ? "0" : text;
}

std::string exactText(double value) { return fmt::format("{:.17g}", value); }

}  // namespace trell::DAWproject

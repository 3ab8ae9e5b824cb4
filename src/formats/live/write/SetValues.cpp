#include "formats/live/write/SetValues.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

#include "base/ConversionError.h"

namespace trell::AbletonWriter {

namespace {

// Room for the longest text: twelve decimals behind the 309 digits of the largest double.
constexpr size_t numberRoom = 330;

// Writes the text of `num` from `first` on and returns its end. Fixed notation with a given count of decimals is
// exactly rounded, so this is the text that printf's "%.12f" gives, trimmed.
char* numberText(char* first, char* last, double value) {
    if (!std::isfinite(value)) value = 0;
    const double whole = std::nearbyint(value);
    const bool isWhole = std::abs(value - whole) < 1e-12 && std::abs(whole) < 1e15;
    char* end = std::to_chars(first, last, isWhole ? whole : value, std::chars_format::fixed, isWhole ? 0 : 12).ptr;
    if (!isWhole) {
        while (end[-1] == '0') --end;
        if (end[-1] == '.') --end;
    }
    if (std::string_view(first, end) == "-0") {
        *first = '0';
        end = first + 1;
    }
    return end;
}

}  // namespace

std::string num(double value) {
    char text[numberRoom];
    return std::string(text, numberText(text, text + numberRoom, value));
}

void appendNum(std::string& text, double value) {
    char digits[numberRoom];
    text.append(digits, numberText(digits, digits + numberRoom, value));
}

void sv(XmlElement element, std::string_view path, const Val& value) {
    if (!trySet(element, path, value)) {
        const std::string_view name = element ? element.name() : std::string_view("?");
        throw ConversionError(fmt::format("{}/{} missing in the Live template", name.empty() ? "?" : name, path));
    }
}

bool trySet(XmlElement element, std::string_view path, const Val& value) {
    const XmlElement target = element.child(path);
    if (!target) return false;
    target.setAttr("Value", value.text());
    return true;
}

XmlElement add(XmlElement parent, std::string_view name, std::optional<Val> value,
               const std::vector<std::pair<std::string_view, std::string>>& attributes) {
    XmlElement element = parent.append(name);
    if (value) element.setAttr("Value", value->text());
    for (const auto& [attribute, text] : attributes) element.setAttr(attribute, text);
    return element;
}

}  // namespace trell::AbletonWriter

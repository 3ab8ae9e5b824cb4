#include "formats/live/write/SetValues.h"

#include <fmt/format.h>

#include <cmath>

#include "base/ConversionError.h"

namespace trell::AbletonWriter {

std::string num(double value) {
    if (!std::isfinite(value)) value = 0;
    const double whole = std::nearbyint(value);
    if (std::abs(value - whole) < 1e-12 && std::abs(whole) < 1e15) {
        std::string text = fmt::format("{:.0f}", whole);
        return text == "-0" ? "0" : text;
    }
    std::string text = fmt::format("{:.12f}", value);
    while (text.find('.') != std::string::npos && (text.ends_with('0') || text.ends_with('.'))) text.pop_back();
    if (text.empty() || text == "-0") return "0";
    return text;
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

void walk(XmlElement element, const std::function<void(XmlElement)>& visit) {
    visit(element);
    for (const XmlElement& kid : element.kids()) walk(kid, visit);
}

XmlElement add(XmlElement parent, std::string_view name, std::optional<Val> value,
               const std::vector<std::pair<std::string_view, std::string>>& attributes) {
    XmlElement element = parent.append(name);
    if (value) element.setAttr("Value", value->text());
    for (const auto& [attribute, text] : attributes) element.setAttr(attribute, text);
    return element;
}

}  // namespace trell::AbletonWriter

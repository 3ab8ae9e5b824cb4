#include "formats/live/read/Values.h"

#include <cmath>

#include "base/NumberText.h"
#include "base/Numbers.h"
#include "model/Colours.h"

namespace trell::AbletonReader {

std::optional<std::string_view> paramValue(XmlElement parameter) {
    if (!parameter) return std::nullopt;
    if (const XmlElement manualValue = parameter.child("Manual")) return manualValue.attr("Value");
    const XmlElement events = parameter.child("ArrangerAutomation/Events");
    for (const XmlElement event : events.kids()) return event.attr("Value");
    return std::nullopt;
}

std::optional<double> manual(XmlElement element, std::string_view path) {
    const XmlElement setting = element.child(path);
    std::optional<std::string_view> text = paramValue(setting);
    if (!text) {
        if (!setting || setting.child("Manual") || !setting.kids().empty()) return std::nullopt;
        text = setting.attr("Value");
    }
    return numberOf(text);
}

Color liveColor(XmlElement element) {
    const auto text = element.value("Color");
    if (!text) return std::nullopt;
    return Colours::liveHex(parseInteger(*text));
}

std::optional<double> numberOf(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    if (*text == "true") return 1;
    if (*text == "false") return 0;
    return parseDouble(*text);
}

std::optional<int> wholeNumber(std::optional<double> number) {
    if (!number || !std::isfinite(*number) || std::abs(*number) >= 1'000'000) return std::nullopt;
    return toInteger<int>(*number);
}

}  // namespace trell::AbletonReader

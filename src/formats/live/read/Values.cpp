#include "formats/live/read/Values.h"

#include <cmath>

#include "base/NumberText.h"
#include "base/Numbers.h"
#include "model/Colours.h"

namespace trell::AbletonReader {

namespace {

// An element's `Value`, none where it has none.
std::optional<std::string_view> valueOf(XmlElement element) {
    const char* const text = valueText(element);
    return text ? std::optional<std::string_view>(text) : std::nullopt;
}

}  // namespace

std::optional<std::string_view> paramValue(XmlElement parameter) {
    if (!parameter) return std::nullopt;
    // Most parameters have a `Manual`, which comes early among their children: looked for inline, as many are asked.
    static constexpr std::string_view manualName[] = {"Manual"};
    if (const XmlElement manualValue = parameter.firstKids(manualName)[0]) return valueOf(manualValue);
    if (const XmlElement event = parameter.child("ArrangerAutomation").child("Events").firstKid())
        return valueOf(event);
    return std::nullopt;
}

namespace {

std::optional<double> settingNumber(XmlElement setting) {
    std::optional<std::string_view> text = paramValue(setting);
    // A parameter without a value has children; a plain setting has none.
    if (!text) {
        if (!setting || setting.firstKid()) return std::nullopt;
        text = setting.attr("Value");
    }
    return numberOf(text);
}

}  // namespace

std::optional<double> manual(XmlElement element, std::string_view path) { return settingNumber(element.child(path)); }

std::optional<double> manual(const XmlChildIndex& children, std::string_view path) {
    return settingNumber(children.child(path));
}

// Live 11 and later keep the palette index in `Color`, Live 9 and 10 in `ColorIndex`. There a track's index may lie a
// fixed step above the palette's: its clips, which took the track's colour, hold the palette index itself.
Color liveColor(XmlElement element) {
    static constexpr std::string_view colourName[] = {"Color"};
    static constexpr std::string_view indexName[] = {"ColorIndex"};
    if (const auto text = valueOf(element.firstKids(colourName)[0])) return Colours::liveHex(parseInteger(*text));
    const auto text = valueOf(element.firstKids(indexName)[0]);
    if (!text) return std::nullopt;
    constexpr int64_t trackStep = 140;
    const std::optional<int64_t> index = parseInteger(*text);
    if (index && *index >= trackStep) return Colours::liveHex(*index - trackStep);
    return Colours::liveHex(index);
}

std::optional<double> numberOf(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    if (*text == "true") return 1;
    if (*text == "false") return 0;
    return parseDouble(*text);
}

}  // namespace trell::AbletonReader

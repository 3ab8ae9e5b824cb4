// Reading the settings and parameters of a Live set. A missing or malformed value reads as none.
#pragma once

#include <cmath>
#include <optional>
#include <string_view>

#include "base/NumberText.h"
#include "base/Numbers.h"
#include "formats/live/format/Values.h"
#include "model/Clip.h"
#include "platform/Xml.h"

namespace trell::AbletonReader {

// The child of the first of the names that it has.
template <class Names>
XmlElement firstChild(XmlElement element, const Names& names) {
    for (const std::string_view name : names) {
        if (const XmlElement found = element.child(name)) return found;
    }
    return {};
}

// An element's `Value` as a text that ends at its zero byte, null where it has none; looked for inline.
inline const char* valueText(XmlElement element) {
    static constexpr std::string_view value[] = {"Value"};
    return element.attrTexts(value)[0];
}

// A parameter's value: its `Manual` child's, else its first arranger event's.
std::optional<std::string_view> paramValue(XmlElement parameter);

// The parameter or setting at the path as a number; "true" is 1 and "false" 0.
std::optional<double> manual(XmlElement element, std::string_view path);
// The same through an index of the element's children, for an element asked for many of them.
std::optional<double> manual(const XmlChildIndex& children, std::string_view path);

// Of a `Color` child holding a palette index.
Color liveColor(XmlElement element);

// "true" is 1, "false" 0, other text a decimal number.
std::optional<double> numberOf(std::optional<std::string_view> text);
// An attribute's text as `XmlElement::attrTexts` gives it, as a number: `fallback` where it is missing or no number.
[[gnu::always_inline]] inline double numberOr(const char* text, double fallback) {
    return text ? parseTerminatedDoubleOr(text, fallback) : fallback;
}
// Whether a text that ends at its zero byte is `wanted`, which holds no zero: compared at its fixed bytes where it is
// known where it is asked for, and a byte of the text read only when those before it matched.
[[gnu::always_inline]] inline bool terminatedTextIs(const char* text, std::string_view wanted) {
    size_t at = 0;
#pragma GCC unroll 16
    for (; at < wanted.size(); ++at) {
        if (text[at] != wanted[at]) return false;
    }
    return text[at] == '\0';
}
// An event's `Time`, as `XmlElement::attrTexts` gives it: none where it is missing or no number. The time of the
// value before the song, which nearly every parameter has, is told by Live's text for it without being read.
[[gnu::always_inline]] inline std::optional<double> eventTimeOf(const char* text) {
    if (!text) return std::nullopt;
    if (terminatedTextIs(text, LiveFormat::defaultEventText)) return LiveFormat::defaultEventTime;
    return parseTerminatedDouble(text);
}
[[gnu::always_inline]] inline double eventTimeOr(const char* text, double fallback) {
    return eventTimeOf(text).value_or(fallback);
}
// A whole number is read only when it is smaller than this in size.
inline constexpr int wholeBound = 1'000'000;
// The number without its fraction when it is finite and within the bound.
inline std::optional<int> wholeNumber(std::optional<double> number) {
    if (!number || !std::isfinite(*number) || std::abs(*number) >= wholeBound) return std::nullopt;
    return toInteger<int>(*number);
}
inline int wholeOr(std::optional<double> number, int fallback) { return wholeNumber(number).value_or(fallback); }
// The same of a number read as a whole one.
inline int boundedWholeOr(int64_t number, int fallback) {
    return number > -wholeBound && number < wholeBound ? static_cast<int>(number) : fallback;
}

// Of a `Manual` or `Value` that says so exactly.
inline bool isTrue(std::optional<std::string_view> text) { return text == "true"; }

}  // namespace trell::AbletonReader

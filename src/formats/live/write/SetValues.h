// How values are written in a Live set: a setting is a child whose `Value` attribute holds it.
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/live/format/Values.h"
#include "model/LiveTaper.h"
#include "platform/Xml.h"

namespace trell::AbletonWriter {

// Whole numbers without a fraction, others with at most twelve decimals; what is not finite is 0.
std::string num(double value);
// The same text at the end of `text`.
void appendNum(std::string& text, double value);
// Decimal digits at the end of `text`.
void appendInt(std::string& text, int64_t value);

// A value in its text form: "true" or "false", decimal digits, `num`, or the text itself.
class Val {
public:
    Val(bool value) : text_(value ? "true" : "false") {}
    Val(int value) : text_(std::to_string(value)) {}
    Val(int64_t value) : text_(std::to_string(value)) {}
    Val(double value) : text_(num(value)) {}
    Val(std::string_view text) : text_(text) {}
    Val(const char* text) : text_(text) {}
    Val(const std::string& text) : text_(text) {}

    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// Sets the attribute, or adds it as the last one.
inline void setAttr(XmlElement element, std::string_view name, std::string_view text) { element.setAttr(name, text); }

// Sets `Value` of the element at the path. Fails with "<element>/<path> missing in the Live template".
void sv(XmlElement element, std::string_view path, const Val& value);
// The same without failing: false when the path is missing.
bool trySet(XmlElement element, std::string_view path, const Val& value);

// The element and every one below it, each before its children. The visit may change what lies below the element it
// is given, but not the element itself. Inlined: a copied track is walked element by element.
template <class Visit>
void walk(XmlElement element, Visit&& visit) {
    visit(element);
    for (XmlElement kid = element.firstKid(); kid; kid = kid.nextKid()) walk(kid, visit);
}

// A new last child, with a `Value` when one is given, and then the attributes in order.
XmlElement add(XmlElement parent, std::string_view name, std::optional<Val> value = std::nullopt,
               const std::vector<std::pair<std::string_view, std::string>>& attributes = {});

// Children printed as the document prints elements, one to a line, where they stand among an element's children: for
// the many settings that nothing changes once written, which take a fraction of the time and memory so that they
// take as elements. A text is printed as it stands, so it is one that XML takes so: a number, a word or nothing.
// What is printed goes in before the next child that is an element, and at `flush`.
class PrintedChildren {
public:
    explicit PrintedChildren(XmlElement parent) : parent_(parent) {}

    // <name Value="..." />
    void value(std::string_view name, const Val& value);
    // <name attributes />, the attributes printed as given.
    void empty(std::string_view name, std::string_view attributes = {});
    // <name attributes>: what follows goes inside, until `close`.
    void open(std::string_view name, std::string_view attributes = {});
    void close();
    // Lines printed already, each one more child at this depth.
    void lines(std::string_view text);
    // A child that is an element, after what is printed so far; `add` as above.
    XmlElement add(std::string_view name, std::optional<Val> value = std::nullopt);
    void flush();

private:
    void startLine();
    // A new line's tag as far as its attributes.
    void tag(std::string_view name, std::string_view attributes);

    XmlElement parent_;
    std::string lines_;
    std::vector<std::string_view> open_;
};

// Live's limits of a fader, as linear gains.
using LiveTaper::faderFloor;
using LiveTaper::inputTop;
using LiveTaper::volumeTop;
// Live's range of tempo, in bpm.
inline constexpr double slowestTempo = 20;
inline constexpr double fastestTempo = 999;
// The time of the event that holds a lane's value before the song starts.
inline const std::string beforeSong = num(LiveFormat::defaultEventTime);

}  // namespace trell::AbletonWriter

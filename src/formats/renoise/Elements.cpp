/*
 * Holds the value readers that the document and instrument code share. Nearly all of them go
 * through textAt(), which repairs and trims an element's text, and the take() overloads then
 * convert it or leave the field alone. On top of these stand the readers for envelope points,
 * column settings and lines, where linesOf() calls line() and that reads the note and effect
 * columns.
 */
#include "formats/renoise/Elements.h"

#include "base/NumberText.h"
#include "base/Text.h"

namespace trell::RenoiseReader {
namespace {

using namespace Tracker;

// A column without children gives an empty optional and is not left out, so the columns after it
// keep their positions.
std::optional<NoteColumn> noteColumn(XmlElement element) {
    if (element.kids().empty()) return std::nullopt;
    return NoteColumn{.note = textAt(element, "Note"),
                      .inst = textAt(element, "Instrument"),
                      .vol = textAt(element, "Volume"),
                      .pan = textAt(element, "Panning"),
                      .delay = textAt(element, "Delay"),
                      .fxn = textAt(element, "EffectNumber"),
                      .fxv = textAt(element, "EffectValue")};
}

EffectColumn effectColumn(XmlElement element) {
    // A missing or empty half reads as "00", so an effect column has both texts.
    return {valueAt<std::string>(element, "Number", "00"), valueAt<std::string>(element, "Value", "00")};
}

Line line(XmlElement element) {
    return {readAll(element, "NoteColumns/NoteColumn", noteColumn),
            readAll(element, "EffectColumns/EffectColumn", effectColumn)};
}

}  // namespace

std::string textAt(XmlElement parent, std::string_view path) { return trimmed(repairUTF8(parent.child(path).text())); }

void take(XmlElement parent, std::string_view path, std::string& field) {
    // An empty element counts as a missing one and cannot clear a default.
    if (std::string text = textAt(parent, path); !text.empty()) field = std::move(text);
}

void take(XmlElement parent, std::string_view path, double& field) {
    field = parseDouble(textAt(parent, path)).value_or(field);
}

void take(XmlElement parent, std::string_view path, int& field) {
    constexpr double largestWhole = 9e18;
    const std::string text = textAt(parent, path);
    const auto number = parseDouble(text);
    // "3.7" gives 3, and "5000000000" gives 2147483647. From 9e18 up, close to the end of the
    // 64-bit range, a number counts only if its text also parses as an integer; otherwise the
    // field keeps its value.
    if (number && (std::abs(*number) < largestWhole || parseInteger(text))) field = clampToInteger(*number);
}

void take(XmlElement parent, std::string_view path, bool& field) {
    // The comparison is exact, so "True" and "1" give false.
    if (const std::string text = textAt(parent, path); !text.empty()) field = text == "true";
}

void takeCount(XmlElement parent, std::string_view path, int& field) {
    // Both 0 and -4 become 1, and so would a default below 1.
    field = std::max(valueAt(parent, path, field), 1);
}

// The state is stored as a number: a device without one is active, and 0.4 is off.
bool isActive(XmlElement device) { return valueAt(device, "IsActive/Value", 1.0) >= 0.5; }

std::optional<Envelope::Node> envelopeNode(XmlElement point) {
    // With empty pieces kept, ",0.5" fails for want of a position; dropping them would move the
    // value into its place.
    const std::vector<std::string> pieces = split(point.text(), ',', EmptyParts::keep);
    if (pieces.size() < 2) return std::nullopt;
    const auto position = parseDouble(trimmed(pieces[0]));
    const auto value = parseDouble(trimmed(pieces[1]));
    if (!position || !value) return std::nullopt;
    return Envelope::Node{*position, *value};
}

Lines linesOf(XmlElement owner, int count) {
    Lines lines;
    for (const XmlElement element : owner.all("Lines/Line")) {
        const int64_t index = parseInteger(element.attr("index").value_or("")).value_or(-1);
        // A line without a readable index gets -1 and is skipped. With a count of 64 the last
        // index accepted is 63. If an index occurs twice, the later line replaces the earlier.
        if (index >= 0 && index < count) lines[static_cast<int>(index)] = line(element);
    }
    return lines;
}

void takeColumns(XmlElement owner, ColumnView& view) {
    // One entry for each column state in the document, where a state without text counts as
    // active.
    view.colStates = readAll(owner, "NoteColumnStates/NoteColumnState",
                             [](XmlElement state) { return valueAt<std::string>(state, "", activeState); });
    take(owner, "VolumeColumnIsVisible", view.volVis);
    take(owner, "PanningColumnIsVisible", view.panVis);
    take(owner, "DelayColumnIsVisible", view.dlyVis);
}

}  // namespace trell::RenoiseReader

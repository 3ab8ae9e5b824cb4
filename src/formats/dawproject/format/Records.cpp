/*
 * Writes automation points and lanes as extension records and reads them back. Points take two
 * forms: five fields with exact number texts, which `encPoint` and `appendPointsText` write and
 * `decPoints` reads, and three fields with short texts, which `twinLane` writes and `twinLaneRead`
 * reads. A clip lane goes out through `appendClipLaneText` and comes back through `decLane`. The
 * readers refuse a whole lane at the first field they cannot take, so a writer and its reader must
 * change together.
 */
#include "formats/dawproject/format/Records.h"

#include <fmt/core.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/NumberText.h"
#include "formats/dawproject/format/Numbers.h"

namespace trell::DAWproject {

namespace {

// A null stands for a lane without a default; `decDefault` reads it back as that and not as a
// failure.
ExtValue exactOrNull(const std::optional<double>& value) { return value ? ExtValue(exactText(*value)) : ExtValue(); }

// A number text as the records write it, or as another program of good faith may have: no blanks, finite.
std::optional<double> numberText(const ExtValue& value) {
    // Numbers travel as texts in these records, so a value without a text is refused here before
    // any parsing.
    const auto text = value.stringValue();
    return text ? parseDouble(*text) : std::nullopt;
}

}  // namespace

// The fields are told apart by position alone: time, value, shape, curve, logic curve. `decPoints`
// wants exactly five, and `appendPointsText` spells out the same five, so a new or moved field has
// to be changed in all three.
ExtValue encPoint(const AutoPoint& point) {
    ExtValue curve;
    if (point.curve) {
        const BezierCurve& c = *point.curve;
        // Start and end control values in the order x1, y1, x2, y2, which `decPoints` relies on
        // when it fills the curve again.
        curve = ExtValue::Array{exactText(c.x1), exactText(c.y1), exactText(c.x2), exactText(c.y2)};
    }
    return ExtValue::Array{exactText(point.time), exactText(point.value), point.hold ? "hold" : "linear", curve,
                           point.logicCurve};
}

ExtValue encPoints(const std::vector<AutoPoint>& points) {
    ExtValue::Array list;
    list.reserve(points.size());
    for (const AutoPoint& point : points) list.push_back(encPoint(point));
    return list;
}

namespace {

// As `exactText` writes it, within quotes: the shortest of a finite number is the same "%.17g" text.
void appendExact(double value, std::string& out) {
    out += '"';
    if (std::isfinite(value)) {
        // The longest text has 24 characters: a sign, 17 digits, a point and an exponent such as
        // "e-308". It fits, so the error code of the result is not looked at.
        char text[32];
        const auto written = std::to_chars(std::begin(text), std::end(text), value, std::chars_format::general, 17);
        out.append(text, written.ptr);
    } else {
        out += exactText(value);
    }
    out += '"';
}

}  // namespace

void appendPointsText(const std::vector<AutoPoint>& points, std::string& out) {
    out += '[';
    for (const AutoPoint& point : points) {
        // The last character tells whether a comma is due: "[" means that nothing has been written
        // in this list yet, while an earlier point has left "]". The curve's numbers below use the
        // same test, where an earlier number has left a quote.
        if (out.back() != '[') out += ',';
        out += '[';
        appendExact(point.time, out);
        out += ',';
        appendExact(point.value, out);
        // Both texts bring the comma before and after the shape, so the curve follows directly.
        out += point.hold ? R"(,"hold",)" : R"(,"linear",)";
        if (point.curve) {
            const BezierCurve& c = *point.curve;
            out += '[';
            for (const double each : {c.x1, c.y1, c.x2, c.y2}) {
                if (out.back() != '[') out += ',';
                appendExact(each, out);
            }
            out += ']';
        } else {
            out += "null";
        }
        out += ',';
        out += std::to_string(point.logicCurve);
        out += ']';
    }
    out += ']';
}

std::string laneKey(const Automation& lane) {
    const AutoTarget& target = lane.target;
    // A missing controller becomes "-", which keeps it apart from controller 0.
    return fmt::format("{}|{}|{}", rawValue(target.kind), target.midiChannel,
                       target.controller ? std::to_string(*target.controller) : "-");
}

// Curves and `logicCurve` are dropped here, and numbers are cut to six decimals: a time of 1/3
// becomes "0.333333". A lane that must come back exactly needs the five-field form.
ExtValue twinLane(const Automation& lane) {
    ExtValue::Array points;
    for (const AutoPoint& point : lane.points) {
        ExtValue::Array shortPoint;
        shortPoint.reserve(3);
        // Each text is taken by value, because the elements of a braced list are const and could
        // not be moved from.
        for (std::string text : {fmtNum(point.time), fmtNum(point.value), std::string(point.hold ? "hold" : "linear")})
            shortPoint.emplace_back(std::move(text));
        points.emplace_back(std::move(shortPoint));
    }
    return ExtValue::Object{
        {"default", lane.defaultValue ? ExtValue(fmtNum(*lane.defaultValue)) : ExtValue()},
        {"param_id", lane.target.paramID},
        {"param_name", lane.target.paramName},
        {"points", std::move(points)},
        {"source", lane.source},
    };
}

ExtValue drumPadExt(const DrumPad& pad) {
    return ExtValue::Object{
        {"choke", pad.choke}, {"logic_index", pad.logicIndex}, {"note", pad.note}, {"play", pad.play}};
}

// The points come from the argument and not from `lane.points`, so a caller can write others under
// this lane's identity and default. `decLane` reads these same five members by name.
void appendClipLaneText(const Automation& lane, const std::vector<AutoPoint>& points, std::string& out) {
    // Its members in the order of their names, as an object's are written.
    out += R"({"channel":)" + ExtValue(lane.target.midiChannel).json();
    out += R"(,"controller":)" + ExtValue::opt(lane.target.controller).json();
    out += R"(,"default":)" + exactOrNull(lane.defaultValue).json();
    out += R"(,"kind":)" + ExtValue(rawValue(lane.target.kind)).json();
    out += R"(,"points":)";
    appendPointsText(points, out);
    out += '}';
}

// "Kick & Snare 2" becomes "Kick_Snare_2". Bytes of a UTF-8 letter such as "é" are not plain, and
// its two bytes give a single "_". Different names can meet in one result: "a b" and "a-b" are
// both "a_b".
std::string plainName(std::string_view name) {
    std::string result;
    bool inRun = false;
    for (const char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (plain) {
            result += c;
        } else if (!inRun) {
            result += '_';
        }
        inRun = !plain;
    }
    return result;
}

// An empty array gives an empty list, not a failure; `decLane` is what turns down a lane without
// points.
std::optional<std::vector<AutoPoint>> decPoints(const ExtValue& value) {
    if (!value.isArray()) return std::nullopt;
    std::vector<AutoPoint> points;
    for (const ExtValue& item : value.elements()) {
        const ExtValue::Array& fields = item.elements();
        if (!item.isArray() || fields.size() != 5) return std::nullopt;
        const auto time = numberText(fields[0]);
        const auto level = numberText(fields[1]);
        const auto shape = fields[2].stringValue();
        const auto logicCurve = fields[4].intValue();
        if (!time || !level || !shape || (*shape != "linear" && *shape != "hold") || !logicCurve) return std::nullopt;
        AutoPoint point{.time = *time, .value = *level, .hold = *shape == "hold"};
        // Checked before the cast, since a wider number would not keep its value in an int.
        if (*logicCurve < INT32_MIN || *logicCurve > INT32_MAX) return std::nullopt;
        point.logicCurve = static_cast<int>(*logicCurve);
        // Null means that the point has no curve. Anything else must be an array of four number
        // texts, or the whole list fails.
        if (!fields[3].isNull()) {
            const ExtValue::Array& c = fields[3].elements();
            if (!fields[3].isArray() || c.size() != 4) return std::nullopt;
            double v[4];
            for (int i = 0; i < 4; ++i) {
                const auto number = numberText(c[i]);
                if (!number) return std::nullopt;
                v[i] = *number;
            }
            point.curve = BezierCurve{v[0], v[1], v[2], v[3]};
        }
        points.push_back(point);
    }
    return points;
}

// The outer optional tells failure and the inner one absence: "0.5" gives 0.5, null gives a
// success that holds nothing, and "abc" gives no result at all.
std::optional<std::optional<double>> decDefault(const ExtValue& value) {
    if (value.isNull()) return std::optional<double>();
    const auto text = value.stringValue();
    if (!text) return std::nullopt;
    const auto number = parseDouble(*text);
    if (!number) return std::nullopt;
    return std::optional<double>(*number);
}

AutomationPtr decLane(const ExtValue& value) {
    if (!value.isObject() || value.members().empty()) return nullptr;
    const auto kindText = value["kind"].stringValue();
    const auto kind = kindText ? fromRawValue<AutoKind>(*kindText) : std::nullopt;
    // Plug-in parameters and other kinds that are not MIDI are refused, as the record holds
    // nothing that would name their target.
    if (!kind || !isMIDI(*kind)) return nullptr;
    const auto points = decPoints(value["points"]);
    const auto channel = value["channel"].intValue();
    const auto controller = value["controller"].intValue();
    const auto fallback = decDefault(value["default"]);
    if (!points || points->empty() || !channel || !fallback) return nullptr;
    // A controller must be there exactly when the kind is `midiCC`: a controller lane without its
    // number fails, and so does a pitch bend lane that has one.
    if ((*kind == AutoKind::midiCC) != controller.has_value()) return nullptr;
    if (*channel < INT32_MIN || *channel > INT32_MAX) return nullptr;
    AutoTarget target{.kind = *kind, .midiChannel = static_cast<int>(*channel)};
    if (controller) {
        if (*controller < INT32_MIN || *controller > INT32_MAX) return nullptr;
        target.controller = static_cast<int>(*controller);
    }
    return std::make_shared<Automation>(std::move(target), std::move(*points), *fallback, "dawproject");
}

AutomationPtr twinLaneRead(const ExtValue& value, const PluginPtr& plugin) {
    if (!value.isObject() || value.members().empty() || !value["points"].isArray()) return nullptr;
    std::vector<AutoPoint> points;
    for (const ExtValue& item : value["points"].elements()) {
        const ExtValue::Array& fields = item.elements();
        if (!item.isArray() || fields.size() != 3) return nullptr;
        const auto time = numberText(fields[0]);
        const auto level = numberText(fields[1]);
        const auto shape = fields[2].stringValue();
        // Less strict than `decPoints`: any text is taken as a shape, and whatever is not "hold"
        // reads as linear.
        if (!time || !level || !shape) return nullptr;
        points.push_back({.time = *time, .value = *level, .hold = *shape == "hold"});
    }
    const auto fallback = decDefault(value["default"]);
    if (points.empty() || !fallback) return nullptr;
    // The record names the parameter but not the plug-in, which the caller supplies. A missing id
    // or name becomes an empty text and does not fail the lane.
    AutoTarget target{.kind = AutoKind::pluginParam,
                      .plugin = plugin,
                      .paramID = value["param_id"].stringValue().value_or(""),
                      .paramName = value["param_name"].stringValue().value_or("")};
    return std::make_shared<Automation>(std::move(target), std::move(points), *fallback,
                                        value["source"].stringValue().value_or(""));
}

}  // namespace trell::DAWproject

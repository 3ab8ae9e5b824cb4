/*
 * Writes automation lanes straight into the XML stream as points. A lane first has its target
 * looked up, then gets the points it needs at time 0, then has its holds turned into steps, and
 * last has each value scaled and clamped as it is put into text. `channelLane` passes MIDI kinds
 * on to `expression`; both take an id only once the lane is known to be writable, and both end in
 * `keepOriginal`. Counts, losses and originals gather in `made_` until `finish` moves them out.
 */
#include "formats/dawproject/write/Points.h"

#include <algorithm>
#include <cmath>

#include "formats/dawproject/format/Mixer.h"
#include "formats/dawproject/format/Numbers.h"
#include "formats/dawproject/format/Records.h"
#include "model/Curves.h"

namespace trell::DAWprojectWriter {

double clampNumber(double value, double low, double high) {
    // `std::clamp` would hand NaN back, as its comparisons with NaN are false.
    return std::isnan(value) ? low : std::clamp(value, low, high);
}

namespace {

std::string expressionName(AutoKind kind) {
    switch (kind) {
        case AutoKind::midiCC: return "channelController";
        case AutoKind::pitchBend: return "pitchBend";
        case AutoKind::channelPressure: return "channelPressure";
        // An empty name marks a kind that has no expression, which the callers test for.
        default: return "";
    }
}

double expressionValue(AutoKind kind, double value) {
    // Pitch bend runs from -8192, so -8192 gives 0 and the centre 0 gives 8192 / 16384 = 0.5. The
    // other kinds run from 0 to 127.
    if (kind == AutoKind::pitchBend) return clampNumber((value + 8192) / 16384, 0, 1);
    return clampNumber(value / 127, 0, 1);
}

}  // namespace

// Expects points in time order. Earlier points stay in the list, and the new one goes between the
// neighbours of time 0.
std::vector<AutoPoint> withZeroPoint(std::vector<AutoPoint> points, bool fader) {
    if (points.empty() || points.front().time >= 0) return points;
    // A point this close to 0 counts as being there; a second one would double it.
    if (std::ranges::any_of(points, [](const AutoPoint& p) { return std::abs(p.time) < 1e-12; })) return points;
    // Ends on the last point before 0. The first point is known to be negative, so index 0 is a
    // valid start.
    size_t before = 0;
    while (before + 1 < points.size() && points[before + 1].time < 0) ++before;
    const AutoPoint& from = points[before];
    double value = from.value;
    // Without a later point, or after a held one, the earlier value simply carries on to 0.
    // Otherwise it is interpolated: from 0.2 at -1 to 0.6 at 3, x is 1 / 4 and the value 0.3.
    if (before + 1 < points.size() && !from.hold && from.time < points[before + 1].time) {
        const AutoPoint& to = points[before + 1];
        const double x = (0 - from.time) / (to.time - from.time);
        if (from.curve && !curveIsLinear(from.curve)) {
            value = from.value + (to.value - from.value) * bezierY(*from.curve, std::clamp(x, 0.0, 1.0));
        } else if (from.logicCurve != 0) {
            const double y = logicCurveY(std::clamp(x, 0.0, 1.0), from.logicCurve);
            // For a fader the curve runs over fader positions, so the gains are converted,
            // interpolated there and converted back; interpolating the gains would give another
            // value at 0.
            if (fader) {
                const double a = faderFromGain(from.value), b = faderFromGain(to.value);
                value = gainFromFader(a + (b - a) * y);
            } else {
                value = from.value + (to.value - from.value) * y;
            }
        } else {
            value = from.value + (to.value - from.value) * x;
        }
    }
    points.insert(points.begin() + static_cast<ptrdiff_t>(before) + 1,
                  AutoPoint{.time = 0, .value = value, .hold = from.hold});
    return points;
}

// Points that interpolate linearly can show a hold only as a step, so a held value is repeated at
// the time of the next point. A held 0.5 at 0 followed by 0.8 at 4 gives (0, 0.5), (4, 0.5), (4,
// 0.8). Nothing is added after the last point, between equal values or between points at one time,
// so the result can be longer than the input but never shorter.
std::vector<std::pair<double, double>> stepPairs(const std::vector<AutoPoint>& points) {
    std::vector<std::pair<double, double>> pairs;
    pairs.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const AutoPoint& point = points[i];
        pairs.emplace_back(point.time, point.value);
        if (point.hold && i + 1 < points.size() && point.time < points[i + 1].time &&
            points[i + 1].value != point.value)
            pairs.emplace_back(points[i + 1].time, point.value);
    }
    return pairs;
}

namespace {

std::vector<AutoPoint> lanePoints(const Automation& lane, std::vector<AutoPoint> points) {
    // The default applies until the first point, so it becomes a held point at 0: default 0.5 with
    // a first point of 0.8 at 2 stays at 0.5 up to 2 and then jumps. An empty lane stays empty.
    if (lane.defaultValue && !points.empty() && points.front().time > 0 && points.front().value != *lane.defaultValue)
        points.insert(points.begin(), AutoPoint{.time = 0, .value = *lane.defaultValue, .hold = true});
    return withZeroPoint(std::move(points), isFader(lane.target.kind));
}

// Where a channel or device lane points in the parameter-id table, and how its points are written. An empty key has no
// target there.
struct LaneAim {
    std::string key;
    std::optional<std::string> unit;
    bool boolean = false;
};

// The keys have to match those of the parameter table letter for letter; a lane whose key is not
// found there is counted as lost.
LaneAim aimOf(const Channel& channel, const AutoTarget& target) {
    const std::string channelKey = objectKey(channel);
    switch (target.kind) {
        case AutoKind::volume: return {channelKey + "|volume", "linear"};
        case AutoKind::pan: return {channelKey + "|pan", "normalized"};
        case AutoKind::mute: return {channelKey + "|mute", std::nullopt, true};
        case AutoKind::send: {
            const TrackPtr send = target.send.lock();
            // A target that no longer exists gives an empty key.
            return {send ? channelKey + "|send|" + objectKey(*send) : "", "linear"};
        }
        case AutoKind::pluginParam: {
            const PluginPtr plugin = target.plugin.lock();
            return {plugin ? objectKey(*plugin) + "|p|" + target.paramID : "", "normalized"};
        }
        case AutoKind::pluginEnabled: {
            const PluginPtr plugin = target.plugin.lock();
            return {plugin ? objectKey(*plugin) + "|enabled" : "", std::nullopt, true};
        }
        default: return {};
    }
}

// A point's value as written, and its decimals.
struct Encoded {
    double value;
    int digits = 6;
};

// The divisor touches sends only, and is applied before the clamp, so that the scaled level is
// what has to fit under the fader's top.
Encoded encodedValue(AutoKind kind, double value, double divisor) {
    switch (kind) {
        case AutoKind::volume: return {clampNumber(value, 0, DAWproject::faderTop)};
        // Pan goes from -1...1 to 0...1, so -0.5 becomes 0.25, with nine decimals in place of the
        // usual six.
        case AutoKind::pan: return {clampNumber((value + 1) / 2, 0, 1), 9};
        case AutoKind::send: return {clampNumber(value * divisor, 0, DAWproject::faderTop)};
        default: return {clampNumber(value, 0, 1)};
    }
}

// A point's element, `<RealPoint time=".." value=".." interpolation="linear" />` or `<BoolPoint time=".." value=".."
// />`: its values are numbers and truth values, which need no escape.
constexpr size_t mostPointBytes = 2 * DAWproject::mostNumberBytes + 64;

// Writes at `to` and gives the end of the text, as the calls inside do for each other.
char* putRealPoint(char* to, double time, Encoded value) {
    to = DAWproject::putNum(putLiteral(to, "<RealPoint time=\""), time);
    to = DAWproject::putNum(putLiteral(to, "\" value=\""), value.value, value.digits);
    return putLiteral(to, "\" interpolation=\"linear\" />");
}

char* putBoolPoint(char* to, double time, bool value) {
    to = DAWproject::putNum(putLiteral(to, "<BoolPoint time=\""), time);
    return value ? putLiteral(to, "\" value=\"true\" />") : putLiteral(to, "\" value=\"false\" />");
}

}  // namespace

// Repeats the tests of `channelLane` and `expression` without writing. The three have to change
// together, or lanes passed over would be counted differently from lanes tried.
PointsWriter::LaneFate PointsWriter::fate(const Channel& channel, const Automation& lane) const {
    const AutoTarget& target = lane.target;
    if (isMIDI(target.kind)) {
        const bool written = !expressionName(target.kind).empty() && !lane.points.empty() &&
                             (target.kind != AutoKind::midiCC || target.controller);
        return written ? LaneFate::written : LaneFate::lost;
    }
    if (target.kind == AutoKind::pluginParam) {
        // Comes before the lookup, so that a lane kept by the twin's record is not reported as
        // lost.
        if (const PluginPtr plugin = target.plugin.lock(); plugin && targets_.twinned.contains(plugin->serial()))
            return LaneFate::kept;
    }
    const LaneAim aim = aimOf(channel, target);
    const bool written = !aim.key.empty() && targets_.parameters.contains(aim.key) && !lane.points.empty();
    return written ? LaneFate::written : LaneFate::lost;
}

void PointsWriter::channelLane(const Channel& channel, const AutomationPtr& lane) {
    const AutoTarget& target = lane->target;
    if (isMIDI(target.kind)) {
        expression(lane);
        return;
    }
    // A plug-in written as its VST3 twin keeps its lanes in the twin's record.
    if (target.kind == AutoKind::pluginParam) {
        if (const PluginPtr plugin = target.plugin.lock(); plugin && targets_.twinned.contains(plugin->serial()))
            return;
    }
    const LaneAim aim = aimOf(channel, target);
    const auto parameter = aim.key.empty() ? targets_.parameters.end() : targets_.parameters.find(aim.key);
    // Leaves before an id is taken, so a lost lane makes no gap in the numbering.
    if (parameter == targets_.parameters.end() || lane->points.empty()) {
        ++made_.lost;
        return;
    }
    double divisor = 1;
    if (target.kind == AutoKind::send) {
        // The send can be dereferenced because an expired one would have given an empty key and
        // returned above.
        const auto found = targets_.sendDivisors.find(objectKey(channel) + "|" + objectKey(*target.send.lock()));
        if (found != targets_.sendDivisors.end()) {
            divisor = found->second;
            // Noted before the points are written, because `keepOriginal` looks here to see that
            // the values differ from the song's.
            scaled_.insert(lane->serial());
        }
    }
    WrittenPoints points{ids_.next(), 0};
    const XmlWriter::Element element = xml_.element("Points");
    element.attr("id", points.id);
    if (aim.unit) element.attr("unit", *aim.unit);
    xml_.element("Target").attr("parameter", parameter->second);
    const std::vector<AutoPoint> written = lanePoints(*lane, lane->points);
    // Truth values are not interpolated, so they need no steps and go out one element per point. A
    // value of 0.5 or more is true.
    if (aim.boolean) {
        xml_.madeLeaves(written, mostPointBytes, [](char* at, const AutoPoint& point) {
            return putBoolPoint(at, point.time, point.value >= 0.5);
        });
        points.count = std::ssize(written);
    } else {
        const std::vector<std::pair<double, double>> pairs = stepPairs(written);
        xml_.madeLeaves(pairs, mostPointBytes, [&](char* at, std::pair<double, double> pair) {
            return putRealPoint(at, pair.first, encodedValue(target.kind, pair.second, divisor));
        });
        points.count = std::ssize(pairs);
    }
    keepOriginal(points, *lane);
    ++made_.counts["automation_lanes"];
    // Counts the points before steps were added, while `points.count` counts the elements: a held
    // 0.5 followed by 0.8 adds 2 here and has 3 elements.
    made_.counts["automation_points"] += std::ssize(written);
}

// Also called for lanes outside a channel's own, so it makes all its checks itself.
std::optional<WrittenPoints> PointsWriter::expression(const AutomationPtr& lane) {
    const AutoTarget& target = lane->target;
    const std::string expression = expressionName(target.kind);
    if (expression.empty() || lane->points.empty() || (target.kind == AutoKind::midiCC && !target.controller)) {
        ++made_.lost;
        return std::nullopt;
    }
    WrittenPoints points{ids_.next(), 0};
    const XmlWriter::Element element = xml_.element("Points");
    element.attr("id", points.id).attr("unit", "normalized");
    {
        // The block ends `targetElement` before the points are written.
        const XmlWriter::Element targetElement = xml_.element("Target");
        targetElement.attr("expression", expression).attr("channel", std::to_string(target.midiChannel));
        if (target.kind == AutoKind::midiCC) targetElement.attr("controller", std::to_string(*target.controller));
    }
    const std::vector<AutoPoint> written = lanePoints(*lane, lane->points);
    const std::vector<std::pair<double, double>> pairs = stepPairs(written);
    xml_.madeLeaves(pairs, mostPointBytes, [&](char* at, std::pair<double, double> pair) {
        return putRealPoint(at, pair.first, {expressionValue(target.kind, pair.second)});
    });
    points.count = std::ssize(pairs);
    keepOriginal(points, *lane);
    ++made_.counts["automation_lanes"];
    made_.counts["automation_points"] += std::ssize(written);
    return points;
}

// Written as text while the lane is at hand: a dense lane would take many times its points as values.
void PointsWriter::keepOriginal(const WrittenPoints& points, const Automation& lane) {
    // A lane that was neither flattened nor scaled can be read back from its points, so no copy is
    // made.
    if (!changes_.changed.contains(lane.serial()) && !scaled_.contains(lane.serial())) return;
    std::string& text = made_.originals[points.id];
    text = R"({"default":)";
    text += lane.defaultValue ? ExtValue(DAWproject::exactText(*lane.defaultValue)).json() : "null";
    // "n" is the number of elements written, whereas "points" holds the lane from before
    // flattening, so the two can differ in length.
    text += R"(,"n":)" + std::to_string(points.count) + R"(,"points":)";
    DAWproject::appendPointsText(changes_.pointsBefore(lane), text);
    text += '}';
}

}  // namespace trell::DAWprojectWriter

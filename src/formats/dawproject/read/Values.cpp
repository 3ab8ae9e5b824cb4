/*
 * Reads numbers and automation points from XML and reshapes point lists. parsePoints sorts what it
 * reads and passes it through foldSteps, so its callers get steps as held points. dbRamps and
 * tempoSecondsToBeats work on lists already in time order and return new ones.
 */
#include "formats/dawproject/read/Values.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/NumberText.h"
#include "base/Text.h"

namespace trell::DAWprojectReader {

namespace {

bool isPointElement(std::string_view name) {
    return name == "RealPoint" || name == "BoolPoint" || name == "IntegerPoint" || name == "EnumPoint";
}

}  // namespace

double numberAt(XmlElement element, std::string_view attribute, double fallback) {
    if (!element) return fallback;
    const auto text = element.attr(attribute);
    if (!text) return fallback;
    return parseDouble(trimmedView(*text)).value_or(fallback);
}

std::vector<AutoPoint> parsePoints(XmlElement points, const TempoMap* tempo, bool negInf) {
    std::vector<AutoPoint> read;
    for (const XmlElement& point : points.kids()) {
        if (!isPointElement(point.name())) continue;
        // A missing time or value counts as 0, but one that is present and unreadable drops the
        // point.
        const auto time = parseDouble(point.attr("time").value_or("0"));
        const std::string_view text = point.attr("value").value_or("0");
        std::optional<double> value;
        if (text == "true") {
            value = 1;
        } else if (text == "false") {
            value = 0;
        } else if (negInf && (text == "-inf" || text == "-Infinity" || text == "-INF")) {
            value = -std::numeric_limits<double>::infinity();
        } else {
            value = parseDouble(text);
        }
        if (!time || !value) continue;
        // Only a RealPoint marked linear ramps to the next point; the rest hold their value.
        const bool hold = point.name() != "RealPoint" || point.attr("interpolation") != "linear";
        read.push_back({.time = tempo ? tempo->s2b(*time) : *time, .value = *value, .hold = hold});
    }
    // The sort must be stable: two points at one time form a step, and their order tells the value
    // before it from the value after.
    std::ranges::stable_sort(read, {}, &AutoPoint::time);
    return foldSteps(std::move(read));
}

std::vector<AutoPoint> foldSteps(std::vector<AutoPoint> points) {
    std::vector<AutoPoint> kept;
    kept.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const AutoPoint& point = points[i];
        if (i + 1 < points.size() && !kept.empty()) {
            AutoPoint& previous = kept.back();
            // A ramp between equal values that ends in a jump is a held point. Linear points (0,
            // 1), (4, 1) and then (4, 2) become (0, 1) held and (4, 2).
            if (points[i + 1].time == point.time && previous.time < point.time && !previous.hold &&
                previous.value == point.value && !previous.curve) {
                previous.hold = true;
                continue;
            }
        }
        kept.push_back(point);
    }
    return kept;
}

std::vector<AutoPoint> dbRamps(const std::vector<AutoPoint>& points) {
    std::vector<AutoPoint> result;
    for (size_t i = 0; i < points.size(); ++i) {
        const AutoPoint& point = points[i];
        result.push_back(point);
        if (point.hold || !std::isfinite(point.value) || i + 1 >= points.size()) continue;
        const AutoPoint& next = points[i + 1];
        if (!(next.time > point.time) || !std::isfinite(next.value) || next.value == point.value) continue;
        // One step for each unit of difference, at most 256. From 0 to -3 over beats 0 to 3 this
        // adds (1, -1) and (2, -2). The small subtraction keeps rounding noise from adding a step.
        const double steps = std::min(256.0, std::ceil(std::abs(next.value - point.value) - 1e-9));
        if (steps < 2) continue;
        for (int k = 1; k < static_cast<int>(steps); ++k) {
            const double share = k / steps;
            result.push_back({.time = point.time + (next.time - point.time) * share,
                              .value = point.value + (next.value - point.value) * share});
        }
    }
    return result;
}

// Sums beats from point to point, with `t0` and `b0` as the last place reached. A linear ramp in
// seconds covers the beats of its mean tempo. With 120 at 2 s ramping to 60 at 4 s, and 120
// before, the points fall on beat 4 and on 4 + 2 * 90 / 60 = 7.
std::vector<AutoPoint> tempoSecondsToBeats(const std::vector<AutoPoint>& points, double bpm0) {
    std::vector<AutoPoint> result;
    double previous = bpm0, t0 = 0, b0 = 0;
    bool ramps = false, first = true;
    for (const AutoPoint& point : points) {
        double beat;
        if (point.time < 0) {
            // Before zero the first tempo runs backwards: -1 s at 120 is beat -2.
            beat = bpm0 * point.time / 60;
        } else if (point.time > t0) {
            const double rate = !first && ramps ? (previous + point.value) / 2 : previous;
            beat = b0 + (point.time - t0) * rate / 60;
            t0 = point.time;
            b0 = beat;
        } else {
            // A point at the time already reached keeps that beat, so a jump stays upright.
            beat = b0;
        }
        previous = point.value;
        ramps = !point.hold;
        first = false;
        result.push_back({.time = beat, .value = point.value, .hold = point.hold, .curve = point.curve});
    }
    return result;
}

}  // namespace trell::DAWprojectReader

/*
 * Rescales a channel's volume so that it stays as loud when a pan lane moves to another law.
 * compensate turns the pan values into volume scales, product multiplies them into the volume at
 * the times of both lanes, and keepShapes puts curves back where the pan is still. The result
 * fills the existing volume lane or a new one, or shrinks to a plain fader level if it is
 * constant. The pan lane must still hold the source's values here, because the scale function
 * takes those.
 */
#include <algorithm>
#include <cmath>
#include <set>

#include "model/Curves.h"
#include "passes/panlaw/PanLanes.h"

namespace trell::PanLaw {
namespace {

using Points = std::vector<AutoPoint>;

// The first search stops at a point on this very beat, the second passes it. Where a jump puts two
// points on one beat, the pair tells the value before it from the value after it. The points must
// be sorted by time.
auto firstFrom(auto& points, double time) { return std::ranges::lower_bound(points, time, {}, &AutoPoint::time); }
auto firstAfter(auto& points, double time) { return std::ranges::upper_bound(points, time, {}, &AutoPoint::time); }

// The last point at exactly this time, or null.
auto* lastAt(auto& points, double time) {
    const auto next = firstAfter(points, time);
    return next != points.begin() && next[-1].time == time ? &next[-1] : nullptr;
}

// The value just before a beat.
double left(const Automation& lane, double time) {
    const auto next = firstFrom(lane.points, time);
    if (next == lane.points.begin()) return lane.startValue();
    if (next == lane.points.end()) return next[-1].value;
    return segValue(next[-1], *next, time, isFader(lane.target.kind));
}

// Whether the lane stays level just after this beat. Past the last point it does, and before the
// first it does if the start value equals that point's value.
bool startsFlat(const Automation& lane, double time) {
    const auto next = firstAfter(lane.points, time);
    if (next == lane.points.end()) return true;
    if (next == lane.points.begin()) return lane.startValue() == next->value;
    return next[-1].hold || next[-1].value == next->value;
}

// The volume scale along a pan lane. Between points it moves evenly in decibels.
struct Scales {
    double initial;
    Points points;

    double before(double time) const { return approaching(firstFrom(points, time), time); }
    double at(double time) const { return approaching(firstAfter(points, time), time); }

    double approaching(Points::const_iterator next, double time) const {
        if (next == points.begin()) return initial;
        const AutoPoint& last = next[-1];
        if (next == points.end() || !isRamp(last, *next)) return last.value;
        // Scales of 1 and 4 give 2 halfway, 1 * 4^0.5. The time divisor is not zero, since either
        // search leaves the two points on different beats.
        return last.value * std::pow(next->value / last.value, (time - last.time) / (next->time - last.time));
    }
};

Points product(const Automation& volume, const Automation& pan, const Scales& scales) {
    std::set<double> times;
    for (const AutoPoint& point : pan.points) times.insert(point.time);
    for (const AutoPoint& point : volume.points) times.insert(point.time);

    Points points;
    for (const double time : times) {
        const double before = left(volume, time) * scales.before(time);
        const double level = volume.valueAt(time) * scales.at(time);
        // Relative to the larger level, so that rounding alone makes no jump. Two silent levels
        // compare 0 > 0 and make none either.
        const bool jumps = std::abs(before - level) > 1e-12 * std::max(std::abs(before), std::abs(level));
        if (jumps) points.push_back({.time = time, .value = before, .hold = true});
        // A hold is right if neither lane moves after this beat. If one does, the product must
        // ramp to the next point.
        points.push_back({.time = time, .value = level, .hold = startsFlat(volume, time) && startsFlat(pan, time)});
    }
    // startsFlat is true past the last point, so the loop has set a hold here whatever the source
    // had. The flag is taken again from the lane that ends last, or from the volume if both end
    // together.
    const AutoPoint* ending = lastAt(volume.points, points.back().time);
    points.back().hold = (ending ? *ending : pan.points.back()).hold;
    return points;
}

// A curve of the volume lane survives where the pan stands still under it.
void keepShapes(const Automation& volume, const Automation& pan, Points& points) {
    for (size_t i = 0; i + 1 < volume.points.size(); ++i) {
        const AutoPoint& shaped = volume.points[i];
        if (!shaped.curve && shaped.logicCurve == 0) continue;
        const auto nextPan = firstAfter(pan.points, shaped.time);
        // A pan point on the beat where the curve ends does not interrupt it, as the scale is
        // constant up to there.
        const bool isInterrupted = nextPan != pan.points.end() && nextPan->time < volume.points[i + 1].time;
        AutoPoint* point = lastAt(points, shaped.time);
        if (!point || isInterrupted || !startsFlat(pan, shaped.time)) continue;
        const double level = point->value;
        *point = shaped;
        // The copy brought the curve along with the unscaled level, so the scaled one is put back.
        point->value = level;
    }
}

bool isConstant(const Points& points, std::optional<double> defaultValue) {
    const auto [lowest, highest] = std::ranges::minmax(points, {}, &AutoPoint::value);
    const double low = std::min(lowest.value, defaultValue.value_or(lowest.value));
    const double high = std::max(highest.value, defaultValue.value_or(highest.value));
    // With a highest level of 0.5 the spread may be 5e-7. Near silence the limit is a fixed, tiny
    // one. The points must not be empty.
    return high - low <= (high <= 1e-12 ? 1e-18 : high * 1e-6);
}

}  // namespace

AutomationPtr firstVolumeLane(const Channel& channel) {
    const auto lane = std::ranges::find(channel.automation, AutoKind::volume,
                                        [](const AutomationPtr& each) { return each->target.kind; });
    return lane == channel.automation.end() ? nullptr : *lane;
}

void compensate(Channel& channel, const Automation& pan, const std::function<double(double)>& scale) {
    if (pan.points.empty()) return;
    Scales scales{scale(pan.startValue()), pan.points};
    for (AutoPoint& point : scales.points) point.value = scale(point.value);

    const AutomationPtr existing = firstVolumeLane(channel);
    const auto fader = std::make_shared<Automation>(AutoTarget{AutoKind::volume}, Points(), channel.volume, "pan law");
    // An existing lane without points plays like the fader, yet it is still the lane that gets
    // written below.
    const Automation& played = existing && !existing->points.empty() ? *existing : *fader;
    Points points = product(played, pan, scales);
    keepShapes(played, pan, points);

    Automation& lane = existing ? *existing : *fader;
    if (lane.defaultValue) *lane.defaultValue *= scales.initial;
    if (isConstant(points, lane.defaultValue)) {
        // The points already contain the scale, so the volume is set here and not multiplied.
        channel.volume = points.front().value;
        std::erase(channel.automation, existing);
        return;
    }
    channel.volume *= scales.initial;
    lane.points = std::move(points);
    lane.livePoints.reset();
    if (!existing) channel.automation.push_back(fader);
}

}  // namespace trell::PanLaw

/*
 * Gives lanes a common footing for calculation: curves are flattened, and values are then read,
 * compared and split on straight or held segments. Code that combines lanes gathers their joint
 * times, adding those of crossings where a law bends, and asks a walk per lane for the values on
 * both sides of each. Equality of values goes through one tolerance, whereas joint times are
 * merged only when exactly equal.
 */
#include "devices/stock/automation/LanePoints.h"

#include "base/Collections.h"
#include "base/Numbers.h"
#include "model/Curves.h"
#include "model/Flatten.h"

namespace trell::StockAuto {
namespace {

constexpr double epsilon = 1e-9;

// A level at one of its ends is not passed.
void addPassingTime(std::vector<double>& times, const AutoPoint& from, const AutoPoint& to, double level) {
    const auto [low, high] = std::minmax(from.value, to.value);
    // The margin leaves out the ends, which have points already, and also level segments, for
    // which the division would be by zero.
    if (level > low + epsilon && level < high - epsilon) {
        times.push_back(from.time + (to.time - from.time) * (level - from.value) / (to.value - from.value));
    }
}

// The two points must lie at different times.
double lineAt(const AutoPoint& from, const AutoPoint& to, double time) {
    return from.value + (time - from.time) * (to.value - from.value) / (to.time - from.time);
}

}  // namespace

Points plain(const Automation& lane) {
    // The flatteners work on the lane in place, so they get a copy.
    Automation copy(lane.target, lane.points, lane.defaultValue, lane.source);
    flattenLane(copy);
    flattenLogicLane(copy);
    return std::move(copy.points);
}

// Absolute up to 1 and relative above: 1e-9 at 0.5, but 2e-5 at 20000.
double tol(double x) { return std::max(std::abs(x), 1.0) * epsilon; }

bool differs(double value, double reference) { return std::abs(value - reference) > tol(reference); }

bool flat(const Automation& lane) {
    std::vector<double> values;
    for (const AutoPoint& point : lane.points) values.push_back(point.value);
    // The default counts as a value of the lane: points that all lie at 5 with a default of 6 are
    // not flat.
    if (lane.defaultValue) values.push_back(*lane.defaultValue);
    if (values.empty()) return true;
    const auto [low, high] = std::ranges::minmax(values);
    return high - low <= tol(values.front());
}

bool samePoints(const Automation& a, const Automation& b) {
    return std::ranges::equal(a.points, b.points, [](const AutoPoint& p, const AutoPoint& q) {
        return std::abs(p.time - q.time) < epsilon && std::abs(p.value - q.value) <= tol(p.value) && p.hold == q.hold;
    });
}

// With points (0, 1), (4, 5) and (4, 9) and no holds, time 2 gives 3 on both sides, and time 4
// gives 5 before and 9 after.
Side SideWalk::at(double time) {
    if (points_.empty()) return {default_.value_or(0), default_.value_or(0), true};
    while (at_ < points_.size() && points_[at_].time < time) ++at_;
    // `at_` stays at the first of the points that share this time, so the same time can be asked
    // again.
    size_t later = at_;
    while (later < points_.size() && !(time < points_[later].time)) ++later;

    // Before the first point the default applies, so a lane with one jumps from it to that point.
    double before = default_.value_or(points_.front().value);
    if (at_ > 0) {
        const AutoPoint& earlier = points_[at_ - 1];
        before = earlier.hold || at_ == points_.size() ? earlier.value : lineAt(earlier, points_[at_], time);
    }
    return {.before = before,
            .after = at_ == later ? before : points_[later - 1].value,
            .step = later == 0 || later == points_.size() || points_[later - 1].hold};
}

std::vector<double> jointTimes(std::initializer_list<std::span<const AutoPoint>> lanes, std::vector<double> extra) {
    std::vector<double> times = std::move(extra);
    size_t count = times.size();
    for (const auto lane : lanes) count += lane.size();
    times.reserve(count);
    for (const auto lane : lanes) {
        for (const AutoPoint& point : lane) times.push_back(point.time);
    }
    sortBy(times, std::identity());
    // `unique` drops only neighbours, hence the sort before it.
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

std::vector<double> crossings(const Points& points, double step) {
    std::vector<double> times;
    for (size_t i = 1; i < points.size(); ++i) {
        const AutoPoint& from = points[i - 1];
        const AutoPoint& to = points[i];
        if (!isRamp(from, to)) continue;
        const auto [low, high] = std::minmax(from.value, to.value);
        // Starts above `low` even if that is a multiple: from 2 to 7 with a step of 2 gives 4 and
        // 6. On a falling ramp the times come out in descending order, so callers must sort them.
        for (double multiple = std::floor(low / step) + 1; multiple * step < high; ++multiple) {
            addPassingTime(times, from, to, multiple * step);
        }
    }
    return times;
}

Points splitAt(const Points& points, const std::vector<double>& levels) {
    Points split;
    split.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        split.push_back(points[i]);
        if (i + 1 == points.size() || !isRamp(points[i], points[i + 1])) continue;
        std::vector<double> times;
        for (const double level : levels) addPassingTime(times, points[i], points[i + 1], level);
        // Levels may come in any order, and a falling ramp meets the higher ones first: from 10 to
        // 0, level 6 is passed before level 2.
        sortBy(times, std::identity());
        for (const double time : times) split.push_back({time, lineAt(points[i], points[i + 1], time)});
    }
    return split;
}

}  // namespace trell::StockAuto

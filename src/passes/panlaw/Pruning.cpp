/*
 * Thins out automation points without changing what the lane plays, within a small tolerance.
 * prune moves points from a pending stack to a kept one and asks Neighbourhood whether each adds
 * anything between its neighbours. A removal sends a neighbour back for another look, because its
 * surroundings have changed. Curved points are not removed, nor are points that follow a curve.
 */
#include <algorithm>
#include <cmath>

#include "passes/panlaw/PanLanes.h"

namespace trell::PanLaw {
namespace {

using Points = std::vector<AutoPoint>;

constexpr double sameValue = 1e-9;
// Looser than sameValue, because pan positions are rounded to nine decimals and stray slightly
// from a straight line.
constexpr double samePosition = 1e-7;

bool valuesNear(double a, double b, double tolerance = sameValue) {
    // Absolute for values up to 1 and relative above that: values near 4 may differ by 4e-9.
    return std::abs(a - b) <= tolerance * std::max({std::abs(a), std::abs(b), 1.0});
}

bool isPlain(const AutoPoint& point) { return !point.curve && point.logicCurve == 0; }

// A hold already keeps its value up to a jump, so the jump needs no point to start from.
Points withoutHeldJumpStarts(const Points& points) {
    Points kept;
    for (size_t i = 0; i < points.size(); ++i) {
        const AutoPoint& point = points[i];
        // In a hold of 0.5 from beat 0, then 0.5 and 0.8 both at beat 4, the middle point goes.
        const bool startsJump = i > 0 && i + 1 < points.size() && points[i + 1].time == point.time &&
                                point.time > points[i - 1].time && isPlain(point);
        const bool isHeld =
            startsJump && points[i - 1].hold && isPlain(points[i - 1]) && valuesNear(points[i - 1].value, point.value);
        if (!isHeld) kept.push_back(point);
    }
    return kept;
}

// A point and its neighbours, which are null at the ends of the lane.
struct Neighbourhood {
    const AutoPoint* previous;
    const AutoPoint& point;
    const AutoPoint* next;

    bool followsPlainly() const { return previous && isPlain(*previous) && isPlain(point); }
    bool repeatsValue() const { return followsPlainly() && valuesNear(point.value, previous->value); }
    bool isDuplicate() const { return repeatsValue() && previous->time == point.time; }
    bool liesInside() const {
        return followsPlainly() && next && previous->time < point.time && point.time < next->time;
    }

    bool liesOnLine(double tolerance) const {
        if (!liesInside() || previous->hold || point.hold) return false;
        // liesInside has made sure that the times differ, so the divisor is not zero. A point at
        // beat 2 between beats 0 and 4 is compared with the mean of its neighbours.
        const double fraction = (point.time - previous->time) / (next->time - previous->time);
        return valuesNear(point.value, previous->value + (next->value - previous->value) * fraction, tolerance);
    }

    bool addsNothing(std::optional<double> defaultValue) const {
        // The first point can go if the next repeats its value and the default value, where there
        // is one, agrees. A lane's single point has no next and stays.
        if (!previous) {
            return next && isPlain(point) && point.time < next->time && valuesNear(point.value, next->value) &&
                   valuesNear(defaultValue.value_or(point.value), point.value);
        }
        if (!next) return repeatsValue();
        return isDuplicate() || liesOnLine(sameValue) ||
               (liesInside() && previous->hold && point.hold && repeatsValue());
    }
};

}  // namespace

void prune(Automation& lane, Pruning pruning) {
    // Two stacks, because after each removal the point before it is looked at again.
    Points pending = pruning == Pruning::all ? withoutHeldJumpStarts(lane.points) : lane.points;
    // Reversed so that the earliest point is on top of the stack.
    std::ranges::reverse(pending);
    Points kept;
    while (!pending.empty()) {
        const AutoPoint point = pending.back();
        pending.pop_back();
        const Neighbourhood here{kept.empty() ? nullptr : &kept.back(), point,
                                 pending.empty() ? nullptr : &pending.back()};
        if (!(pruning == Pruning::all ? here.addsNothing(lane.defaultValue) : here.liesOnLine(samePosition))) {
            kept.push_back(point);
        } else if (!kept.empty()) {
            // Of two duplicates the later one stays, as its hold flag applies to what follows.
            // Otherwise the point is dropped and the one before it is judged again with its new
            // neighbour. The test must come before pop_back, since it reads the last kept point.
            // Each pass through here discards one point, so the loop ends.
            pending.push_back(here.isDuplicate() ? point : kept.back());
            kept.pop_back();
        }
    }
    lane.points = std::move(kept);
}

}  // namespace trell::PanLaw

/*
 * Builds curves of steps and turns them into held automation points. The writers merge a step into
 * the last one when both fall on the same beat. Steps may be out of time order, so the functions
 * that make points sort their own copy first. Beats are compared with a tolerance throughout.
 */
#include "tracker/model/Curve.h"

#include "base/Collections.h"

namespace trell::Tracker {

void putStep(Curve& curve, double beat, double value) {
    if (!curve.empty() && sameBeat(curve.back().beat, beat)) {
        curve.back().value = value;
    } else {
        curve.push_back({beat, value});
    }
}

void putPoint(std::vector<AutoPoint>& points, double time, double value, bool hold) {
    if (!points.empty() && sameBeat(points.back().time, time)) {
        // The earlier time stays, so a merge can't move the point; value and hold are replaced.
        points.back() = {points.back().time, value, hold};
    } else {
        points.push_back({time, value, hold});
    }
}

double lastValueAt(const Curve& curve, double beat, double fallback) {
    // Searching from the end lets the step played last win: of steps at 1, 2 and 1.5, beat 2 reads
    // the one at 1.5.
    const auto found =
        std::find_if(curve.rbegin(), curve.rend(), [&](Step step) { return !isBefore(beat, step.beat); });
    return found == curve.rend() ? fallback : found->value;
}

Curve stepsBetween(const Curve& curve, double from, double to) {
    Curve inside;
    std::ranges::copy_if(curve, std::back_inserter(inside),
                         [&](Step step) { return isBefore(from, step.beat) && isBefore(step.beat, to); });
    return inside;
}

// The cursor never moves back, so a beat lower than the one before could read a step that is still
// to come.
double CurveCursor::valueAt(double beat) {
    while (next_ < curve_.size() && !isBefore(beat, curve_[next_].beat)) ++next_;
    return next_ == 0 ? 0 : curve_[next_ - 1].value;
}

std::vector<AutoPoint> heldPoints(Curve steps) {
    sortBy(steps, &Step::beat);
    std::vector<AutoPoint> points;
    for (const auto [beat, value] : steps) putPoint(points, beat, value);
    return points;
}

std::vector<AutoPoint> holdPoints(Curve steps) {
    sortBy(steps, &Step::beat);
    std::vector<AutoPoint> points;
    for (const auto [beat, value] : steps) {
        // Compares with the last point kept: 0.5, 0.5 and 0.7 at beats 0, 1 and 2 leave points at
        // 0 and 2.
        if (points.empty() || !sameValue(points.back().value, value)) putPoint(points, beat, value);
    }
    return points;
}

void openAtZero(std::vector<AutoPoint>& points, double value) {
    // Looks at the front only, so the points must be in time order. An empty lane stays empty.
    if (!points.empty() && isBefore(0, points.front().time)) points.insert(points.begin(), {0, value, true});
}

AutomationPtr engineLane(AutoTarget target, std::vector<AutoPoint> points) {
    return std::make_shared<Automation>(std::move(target), std::move(points), std::nullopt, "renoise");
}

AutomationPtr laneOfKind(const Channel& channel, AutoKind kind) {
    for (const AutomationPtr& lane : channel.automation) {
        if (lane->target.kind == kind) return lane;
    }
    return nullptr;
}

}  // namespace trell::Tracker

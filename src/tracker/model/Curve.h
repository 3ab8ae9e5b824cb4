// Values that change in steps over time, and the lanes that the engine makes of them.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "model/Track.h"

namespace trell::Tracker {

inline constexpr double beatTolerance = 1e-9;
inline constexpr double valueTolerance = 1e-12;  // of levels and pans

inline bool sameBeat(double a, double b) { return std::abs(a - b) < beatTolerance; }
constexpr bool isBefore(double a, double b) { return a < b - beatTolerance; }
inline bool sameValue(double a, double b) { return std::abs(a - b) < valueTolerance; }

struct Step {
    double beat;
    double value;

    bool operator==(const Step&) const = default;
};

// In the order that the steps were played, which a delayed command can put slightly out of time order.
using Curve = std::vector<Step>;

// Appends, unless the last step is at that beat: then it takes the value.
void putStep(Curve& curve, double beat, double value);
void putPoint(std::vector<AutoPoint>& points, double time, double value, bool hold = true);

// The last step of the list that is not after the beat.
double lastValueAt(const Curve& curve, double beat, double fallback);
// The steps after one beat and before another.
Curve stepsBetween(const Curve& curve, double from, double to);

// Reads a curve at ascending beats. It is 0 before the first step.
class CurveCursor {
public:
    explicit CurveCursor(const Curve& curve) : curve_(curve) {}
    double valueAt(double beat);

private:
    const Curve& curve_;
    size_t next_ = 0;
};

// Held points in time order. Of steps at one beat the last counts.
std::vector<AutoPoint> heldPoints(Curve steps);
// The same without the steps that change nothing.
std::vector<AutoPoint> holdPoints(Curve steps);

// Gives a lane that starts later than the song its value until then.
void openAtZero(std::vector<AutoPoint>& points, double value);

AutomationPtr engineLane(AutoTarget target, std::vector<AutoPoint> points);
// The first lane of the kind, or null.
AutomationPtr laneOfKind(const Channel& channel, AutoKind kind);

// Each element is the largest of the values so far, which makes any list fit for bisection.
template <class Range, class Value>
std::vector<double> runningMaximum(const Range& range, Value value) {
    std::vector<double> maxima;
    for (const auto& element : range) {
        const double next = std::invoke(value, element);
        maxima.push_back(maxima.empty() ? next : std::max(maxima.back(), next));
    }
    return maxima;
}

}  // namespace trell::Tracker

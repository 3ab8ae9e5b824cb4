/*
 * Evaluates a lane at a beat, from its points and its default value.
 */
#include "model/Automation.h"

#include <algorithm>

#include "model/Curves.h"

namespace trell {

double Automation::startValue() const { return defaultValue.value_or(points.empty() ? 0 : points.front().value); }

double Automation::valueAt(double beat) const {
    // Of points at the same time the last one wins. An empty lane takes the first return, so
    // `back()` has a point.
    const auto next = std::ranges::upper_bound(points, beat, {}, &AutoPoint::time);
    if (next == points.begin()) return startValue();
    if (next == points.end()) return points.back().value;
    return segValue(*std::prev(next), *next, beat, isFader(target.kind));
}

}  // namespace trell

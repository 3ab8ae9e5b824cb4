/*
 * Converts between Logic lane values, 0 to 127, and the raw values of a measured grid. Lane values
 * first become a position in steps, which is either cut to a step (`kOf`, `rawOf`) or used to
 * interpolate (`rawCont`). `vOf` and `vCont` go the other way, by searching the grid. The searches
 * need a grid that does not decrease, and repeated values are allowed.
 */
#include "devices/stock/automation/LogicLane.h"

#include "base/Numbers.h"

namespace trell::StockAuto {
namespace {

// Up to this many steps, the lane value is the step. More steps are spread over the lane's range.
constexpr double topLaneValue = 127;

// Clamps to 0 to 127. A NaN fails the comparison and comes out as 127.
double heldToLane(double laneValue) { return laneValue < topLaneValue ? std::max(laneValue, 0.0) : topLaneValue; }

// Needs at least one step, since the size is unsigned and `size() - 1` would wrap at zero.
double lastStep(std::span<const double> stepValues) { return static_cast<double>(stepValues.size() - 1); }

size_t firstAtLeast(std::span<const double> stepValues, double value) {
    return static_cast<size_t>(std::ranges::lower_bound(stepValues, value) - stepValues.begin());
}

// Of steps that are equally near, the lowest.
size_t nearestStep(std::span<const double> stepValues, double value) {
    const size_t above = firstAtLeast(stepValues, value);
    if (above == 0) return 0;
    const double below = stepValues[above - 1];
    // A tie goes down. In {0, 2, 2, 5} the value 3.5 is 1.5 from both sides, so 2 wins, and the
    // second search moves to its first step, 1. Past the top, `above` is the size and there is
    // nothing to go up to.
    const bool goesUp = above < stepValues.size() && stepValues[above] - value < value - below;
    return goesUp ? above : firstAtLeast(stepValues, below);
}

// With 200 as the last step, step 100 becomes 63.5001, which `fractionalStep` turns back into
// about 100.00016, so `kOf` finds step 100 again. The top step is exactly 127.
double laneValueOfStep(size_t step, double last) {
    constexpr double nudge = 1e-4;  // so that rounding cannot drop the value to the step below
    const auto at = static_cast<double>(step);
    if (last <= topLaneValue) return at;
    return at < last ? at * topLaneValue / last + nudge : topLaneValue;
}

double continuousRaw(const LogicLane& entry, double laneValue) {
    return entry.grid.front() + heldToLane(laneValue) * (entry.grid.back() - entry.grid.front()) / topLaneValue;
}

// Raw values outside the grid end at 0 or 127. The two ends of the grid must differ, as their
// distance is the divisor.
double continuousLaneValue(const LogicLane& entry, double raw) {
    return heldToLane((raw - entry.grid.front()) / (entry.grid.back() - entry.grid.front()) * topLaneValue);
}

double fractionalStep(const LogicLane& entry, double laneValue) {
    const double last = lastStep(entry.grid);
    const double held = heldToLane(laneValue);
    // On a short grid, lane values past the last step stay on it: with 23 as the last step, 60
    // plays step 23.
    return std::min(last > topLaneValue ? held * last / topLaneValue : held, last);
}

}  // namespace

bool LogicLane::appliesTo(std::span<const double> params) const {
    return std::ranges::all_of(cond, [&](const Condition& wanted) {
        return wanted.idx >= params.size() || (params[wanted.idx] >= 0.5) == wanted.on;
    });
}

// The slack lets a position that rounding left just short of a step still count as that step.
size_t kOf(const LogicLane& entry, double laneValue) {
    const double slack = lastStep(entry.grid) > topLaneValue ? 1e-6 : 1e-9;
    return toInteger<size_t>(fractionalStep(entry, laneValue) + slack);
}

double rawOf(const LogicLane& entry, double laneValue) {
    return entry.cont() ? continuousRaw(entry, laneValue) : entry.grid[kOf(entry, laneValue)];
}

double rawCont(const LogicLane& entry, double laneValue) {
    if (entry.cont()) return continuousRaw(entry, laneValue);
    const double position = fractionalStep(entry, laneValue);
    // Held one below the last step so that `step + 1` exists. At the very top the fraction is then
    // 1, which gives the last value.
    const size_t step = std::min(entry.n() - 1, toInteger<size_t>(position));
    return entry.grid[step] + (position - static_cast<double>(step)) * (entry.grid[step + 1] - entry.grid[step]);
}

double vOf(const LogicLane& entry, double raw) {
    if (entry.cont()) return continuousLaneValue(entry, raw);
    return laneValueOfStep(nearestStep(entry.grid, raw), lastStep(entry.grid));
}

double vCont(const LogicLane& entry, double raw) {
    return entry.cont() ? continuousLaneValue(entry, raw) : smoothLaneValue(entry.grid, raw);
}

double steppedLaneValue(std::span<const double> stepValues, double value) {
    // At or above the top value the last step is taken, not the first of its equals as in `vOf`: 5
    // in {0, 5, 5} gives step 2, not 1. If the steps are all equal, that same value gives step 0.
    const bool atTop = value > stepValues.front() && value >= stepValues.back();
    return laneValueOfStep(atTop ? stepValues.size() - 1 : nearestStep(stepValues, value), lastStep(stepValues));
}

double smoothLaneValue(std::span<const double> stepValues, double value) {
    if (!(value > stepValues.front())) return 0;
    const double last = lastStep(stepValues);
    double position = last;
    if (value < stepValues.back()) {
        // The value lies above the first step here, so the index is at least 1 before the
        // subtraction. The step below is strictly smaller than the value, so the divisor is not
        // zero even where steps repeat.
        const size_t below = firstAtLeast(stepValues, value) - 1;
        const double fraction = (value - stepValues[below]) / (stepValues[below + 1] - stepValues[below]);
        position = static_cast<double>(below) + fraction;
    }
    return last > topLaneValue ? position * topLaneValue / last : position;
}

}  // namespace trell::StockAuto

/*
 * Converts the points of a lane and adds points where a straight line between two of them would
 * play differently on the other side. The public functions share one loop, which converts each
 * point and hands each ramp to a filler that decides what to insert. Fillers either cut a ramp
 * into equal pieces, look for the places where a device starts to clip, or halve it until the
 * error is small enough. Tolerances are taken from the range of the whole lane before the loop
 * starts, so a small ramp in a wide lane gets few extra points or none.
 */
#include "devices/stock/automation/PointFitting.h"

#include <algorithm>
#include <cmath>

#include "base/Limits.h"
#include "model/Curves.h"

namespace trell::StockAuto {
namespace {

// Tolerances are shares of the lane's range of values.
constexpr int steps = 8;  // pieces of a ramp that bends
constexpr double bendTol = 0.01;
constexpr double liveTol = 0.01;
constexpr double liveMinBeats = 1.0 / 128;  // a piece this short is not halved
// Halving stops at 256 pieces, thus at most 255 added points for a ramp. A ramp of one beat stops
// sooner, at 128 pieces, because of the least length.
constexpr int liveDepth = 8;                // most halvings of one ramp
constexpr double cornerTol = 1e-6;

// For values from 0 to 127 and a share of 0.01 this gives 1.27. The tiny addend keeps a flat lane
// from getting a tolerance of zero, where mere rounding would count as an error. An empty lane
// must return early, since minmax needs at least one value.
double tolerance(const std::vector<double>& values, double share) {
    constexpr double least = 1e-12;
    if (values.empty()) return least;
    const auto [low, high] = std::ranges::minmax(values);
    return (high - low) * share + least;
}

std::vector<double> valuesOf(const Points& points, const Mapping& mapping) {
    std::vector<double> values;
    values.reserve(points.size());
    for (const AutoPoint& point : points) values.push_back(mapping(point.value));
    return values;
}

// A place on it is a fraction from 0 to 1.
struct Ramp {
    // These refer to the source points and not to the result, whose elements move when it grows.
    const AutoPoint& from;
    const AutoPoint& to;

    double timeAt(double fraction) const { return from.time + (to.time - from.time) * fraction; }
    double valueAt(double fraction) const { return from.value + (to.value - from.value) * fraction; }
    AutoPoint pointAt(double fraction) const { return {timeAt(fraction), valueAt(fraction)}; }
    bool canHalve(double start, double end, int depth) const {
        return depth < liveDepth && (end - start) * (to.time - from.time) > liveMinBeats + 1e-9;
    }
};

// Appends `convert(i)` for each point, and lets `fill(ramp, i, result)` add to each ramp.
template <class Convert, class Fill>
Points refine(const Points& points, Convert convert, Fill fill) {
    Points result;
    result.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        result.push_back(convert(i));
        // The last point starts no ramp, and it is tested first so that the next index is not read
        // past the end.
        if (i + 1 == points.size() || !isRamp(points[i], points[i + 1])) continue;
        fill(Ramp{points[i], points[i + 1]}, i, result);
        // Counted after each filled ramp instead of once at the end, because the fillers are what
        // makes the result grow.
        checkLimit(static_cast<double>(result.size()), Limits::laneSamples, "automation points");
    }
    return result;
}

// Keeps the time and the hold of the source point, so a step stays a step after its value is
// converted.
AutoPoint withValue(const AutoPoint& point, double value) { return {point.time, value, point.hold}; }

struct CornerFinder {
    const TwoWayMapping& mapping;
    double tolerance;

    // What is left of a neutral value after a trip to the device and back. Outside the device's
    // range it comes back changed, which is how clips recognises it without knowing the limits.
    double held(double value) const { return mapping.fromDevice(mapping.toDevice(value)); }
    bool clips(double value) const { return std::abs(held(value) - value) > tolerance; }

    // Where clipping starts or stops between two fractions, on the side that the device holds.
    AutoPoint corner(const Ramp& ramp, double low, double high) const {
        // Needs one end that clips and one that does not. Each round moves the end that matches
        // the middle, so the border stays between low and high. On a ramp from 0 to 10 with a
        // device that holds up to 4, both close in on 0.4, and low is returned because the start
        // does not clip.
        constexpr int bisections = 40;
        const bool startClips = clips(ramp.valueAt(low));
        for (int i = 0; i < bisections; ++i) {
            const double middle = (low + high) / 2;
            (clips(ramp.valueAt(middle)) == startClips ? low : high) = middle;
        }
        return ramp.pointAt(startClips ? high : low);
    }

    void addCorners(const Ramp& ramp, Points& result) const {
        constexpr double probes = 16;
        const bool startClips = clips(ramp.from.value);
        if (startClips != clips(ramp.to.value)) return result.push_back(corner(ramp, 0, 1));
        // Both ends are alike here. If neither clips, or both are held at the same limit, there is
        // no corner to add.
        if (!startClips || std::abs(held(ramp.from.value) - held(ramp.to.value)) <= tolerance) return;
        // The ends lie beyond opposite limits, so the ramp crosses the range. From -10 to 30 with
        // a range of 0 to 10, the probe at 4/16 is the first inside, and the corners come out at
        // 0.25 and 0.5. The count is a double so that the division gives a fraction.
        for (int i = 1; i < probes; ++i) {
            const double inside = i / probes;
            if (clips(ramp.valueAt(inside))) continue;
            result.push_back(corner(ramp, 0, inside));
            result.push_back(corner(ramp, inside, 1));
            return;
        }
    }
};

// Halves a neutral ramp until Live's tapered line between the breakpoints follows it.
struct LiveFit {
    struct Knot {
        double fraction;
        double neutral;
        double live;
    };

    const Ramp& ramp;
    const TwoWayMapping& mapping;
    const Taper& taper;
    double tolerance;
    Points& result;

    void split(const Knot& start, const Knot& end, int depth = 0) const {
        if (!ramp.canHalve(start.fraction, end.fraction, depth)) return;
        // Neutral values run straight along the ramp, so the mean of the two ends is the exact
        // target at the middle.
        const double neutral = (start.neutral + end.neutral) / 2;
        const Knot middle{(start.fraction + end.fraction) / 2, neutral, mapping.toDevice(neutral)};
        // Live runs straight in positions, not in values, so the mean is taken there and turned
        // back into a value.
        const double played = liveIpos(taper, (livePos(taper, start.live) + livePos(taper, end.live)) / 2);
        // Both sides go through fromDevice, so the error is measured in neutral units and the
        // device's own rounding or clipping is not counted as a fault of the line.
        if (std::abs(mapping.fromDevice(played) - mapping.fromDevice(middle.live)) <= tolerance) return;
        // First half, middle, second half: this order keeps the result sorted by time without a
        // sort.
        split(start, middle, depth + 1);
        result.push_back({ramp.timeAt(middle.fraction), middle.live});
        split(middle, end, depth + 1);
    }
};

// Halves a Live ramp until straight neutral lines follow what Live plays.
struct NeutralFit {
    struct Knot {
        double fraction;
        double neutral;
    };

    const Ramp& ramp;
    const Mapping& fromLive;
    const Taper& taper;
    double tolerance;
    Points& result;
    // Set from the ramp and the taper, which must therefore stay declared above.
    double startPosition = livePos(taper, ramp.from.value);
    double endPosition = livePos(taper, ramp.to.value);

    void split(const Knot& start, const Knot& end, int depth = 0) const {
        if (!ramp.canHalve(start.fraction, end.fraction, depth)) return;
        const double fraction = (start.fraction + end.fraction) / 2;
        // Taken from the ends of the whole ramp, since that is the line Live plays however often
        // the ramp has been halved.
        const double position = startPosition + (endPosition - startPosition) * fraction;
        const Knot middle{fraction, fromLive(liveIpos(taper, position))};
        if (std::abs(middle.neutral - (start.neutral + end.neutral) / 2) <= tolerance) return;
        split(start, middle, depth + 1);
        result.push_back({ramp.timeAt(fraction), middle.neutral});
        split(middle, end, depth + 1);
    }
};

}  // namespace

// The bend is the distance at the middle from a straight line. If the test squares its input, a
// ramp from 0 to 10 has 25 there where the line has 50; with 1 allowed, seven points are added at
// the eighths. The negated comparison also leaves a ramp whole when the bend is not a number.
Points convertPoints(const Points& points, const Mapping& value, const Mapping& test) {
    const std::vector<double> tested = valuesOf(points, test);
    const double allowed = tolerance(tested, bendTol);
    const auto convert = [&](size_t i) { return withValue(points[i], value(points[i].value)); };
    return refine(points, convert, [&](const Ramp& ramp, size_t i, Points& result) {
        const double bend = test((ramp.from.value + ramp.to.value) / 2) - (tested[i] + tested[i + 1]) / 2;
        if (!(std::abs(bend) > allowed)) return;
        for (double piece = 1; piece < steps; ++piece) {
            result.push_back({ramp.timeAt(piece / steps), value(ramp.valueAt(piece / steps))});
        }
    });
}

AutomationPtr mappedLane(const Automation& lane, AutoTarget target, const Mapping& value, const Mapping& test) {
    auto mapped = std::make_shared<Automation>(
        std::move(target), convertPoints(plain(lane), value, test ? test : value), std::nullopt, lane.source);
    // The default goes through the stepped mapping, as the points do; a lane without one stays
    // without.
    if (lane.defaultValue) mapped->defaultValue = value(*lane.defaultValue);
    return mapped;
}

// Values stay neutral here and the source points are passed on unchanged. The tolerance is a
// millionth of the lane's range, 0.02 for one that spans 20000.
Points rangeCorners(const Points& points, const TwoWayMapping& mapping) {
    const CornerFinder finder{mapping, tolerance(valuesOf(points, std::identity()), cornerTol)};
    return refine(
        points, [&](size_t i) { return points[i]; },
        [&](const Ramp& ramp, size_t, Points& result) { finder.addCorners(ramp, result); });
}

Points livePointsFromModel(const Points& points, const TwoWayMapping& mapping, const Taper& taper) {
    const std::vector<double> live = valuesOf(points, mapping.toDevice);
    std::vector<double> held(live.size());
    // The tolerance comes from what the device can hold, not from what was asked. If a lane runs
    // from 0 to 100 and the device stops at 50, the allowance is 0.5 and not 1.
    std::ranges::transform(live, held.begin(), std::cref(mapping.fromDevice));
    const double allowed = tolerance(held, liveTol);
    const auto convert = [&](size_t i) { return withValue(points[i], live[i]); };
    return refine(points, convert, [&](const Ramp& ramp, size_t i, Points& result) {
        const LiveFit fit{ramp, mapping, taper, allowed, result};
        fit.split({0, ramp.from.value, live[i]}, {1, ramp.to.value, live[i + 1]});
    });
}

// The source ramps bend in neutral terms according to the taper, so the tolerance is a share of
// the converted values and the fit compares in those units.
Points livePointsToModel(const Points& points, const Mapping& fromLive, const Taper& taper) {
    const std::vector<double> neutral = valuesOf(points, fromLive);
    const double allowed = tolerance(neutral, liveTol);
    const auto convert = [&](size_t i) { return withValue(points[i], neutral[i]); };
    return refine(points, convert, [&](const Ramp& ramp, size_t i, Points& result) {
        const NeutralFit fit{ramp, fromLive, taper, allowed, result};
        fit.split({0, neutral[i]}, {1, neutral[i + 1]});
    });
}

}  // namespace trell::StockAuto

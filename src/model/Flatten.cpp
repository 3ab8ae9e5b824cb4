#include "model/Flatten.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "base/Collections.h"
#include "base/Limits.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "model/Curves.h"

namespace trell {
namespace {

constexpr int deepestSplit = 11;

// A segment, with positions as fractions of its length.
struct Segment {
    const AutoPoint& from;
    const AutoPoint& to;
    bool fader;

    double timeAt(double fraction) const { return from.time + fraction * (to.time - from.time); }
    double valueAt(double fraction) const { return segValue(from, to, timeAt(fraction), fader); }
    double range() const { return std::abs(to.value - from.value); }
};

// A straight piece that might stand in for part of a segment.
struct Chord {
    double x0, y0, x1, y1;
};

template <class Fits>
void subdivide(const Segment& segment, const Chord& chord, int depth, Fits fits, std::vector<AutoPoint>& points) {
    if (depth > deepestSplit || fits(chord)) return;
    const double middle = (chord.x0 + chord.x1) / 2;
    const double value = segment.valueAt(middle);
    subdivide(segment, {chord.x0, chord.y0, middle, value}, depth + 1, fits, points);
    points.push_back({segment.timeAt(middle), value});
    subdivide(segment, {middle, value, chord.x1, chord.y1}, depth + 1, fits, points);
}

template <class Fits>
std::vector<AutoPoint> innerPoints(const Segment& segment, Fits fits) {
    std::vector<AutoPoint> points;
    subdivide(segment, {0, segment.from.value, 1, segment.to.value}, 0, fits, points);
    return points;
}

// Whether two gains are heard apart, by more than `db` decibels. A ratio well inside the bound, as on nearly every
// ramp, is told without its logarithm: a millionth of a decibel inside it, no rounding carries it across.
class Audible {
public:
    explicit Audible(double db) : db_(db), inaudible_(gainFromDB(db - 1e-6)) {}

    bool differ(double a, double b) const {
        constexpr double silence = 0.001;
        if (!(a > silence && b > silence)) return false;
        const double ratio = a / b;
        if (ratio < inaudible_ && ratio * inaudible_ > 1) return false;
        return std::abs(dbFromGain(ratio)) > db_;
    }

private:
    double db_;
    // Ratios between its inverse and it lie that margin inside the bound; below 1 where the bound is too small for one.
    double inaudible_;
};

// The cube roots of gains on a fader curve, the last one kept: the ramps of a lane meet end to end, and the gain where
// one ends is the gain where the next begins.
class CubeRoots {
public:
    double of(double gain) {
        // A gain that is not a number is never the one kept, and has the root of no gain.
        if (!(gain == gain_)) {
            gain_ = gain;
            root_ = gain > 0 ? std::cbrt(gain) : 0;
        }
        return root_;
    }

private:
    double gain_ = std::numeric_limits<double>::quiet_NaN();
    double root_ = 0;
};

// A ramp between two gains on a cube-root fader curve: the roots of its ends are taken once.
class CubeRootRamp {
public:
    CubeRootRamp(double from, double to, CubeRoots& roots) : from_(roots.of(from)), to_(roots.of(to)) {}

    double at(double fraction) const {
        const double position = from_ + fraction * (to_ - from_);
        return position * position * position;
    }

private:
    double from_, to_;  // cube roots of the gains
};

// Rebuilds a lane. `reshape(point, next, points)` appends what stands for one point and says whether it replaced a
// curve; `next` is null unless a ramp starts at the point.
template <class Reshape>
int rebuild(Automation& lane, Reshape reshape) {
    const std::vector<AutoPoint>& old = lane.points;
    std::vector<AutoPoint> points;
    points.reserve(old.size());
    int replaced = 0;
    for (size_t i = 0; i < old.size(); ++i) {
        const bool ramps = i + 1 < old.size() && isRamp(old[i], old[i + 1]);
        replaced += reshape(old[i], ramps ? &old[i + 1] : nullptr, points);
        checkLimit(points.size(), Limits::laneSamples, "points in an automation lane");
    }
    lane.points = std::move(points);
    return replaced;
}

template <class Flatten>
int flattenAll(const std::vector<AutomationPtr>& lanes, Flatten flatten) {
    Budget budget(Limits::laneSamples, "automation points");
    int replaced = 0;
    for (const AutomationPtr& lane : lanes) {
        replaced += flatten(*lane);
        budget.spend(lane->points.size());
    }
    return replaced;
}

int64_t faderPointCount(const std::vector<AutomationPtr>& lanes) {
    int64_t count = 0;
    for (const AutomationPtr& lane : lanes) count += isFader(lane->target.kind) ? std::ssize(lane->points) : 0;
    return count;
}

}  // namespace

namespace {

// `audible` is none but on a fader; `roots` are those of the fader's gains.
std::vector<AutoPoint> boundedPoints(const AutoPoint& from, const AutoPoint& to, double tol,
                                     const std::optional<Audible>& audible, CubeRoots& roots) {
    const bool fader = audible.has_value();
    const Segment segment{from, to, fader};
    const double tolerance = tol * segment.range();
    const auto strays = [&](double exact, double played) {
        return std::abs(exact - played) > tolerance || (audible && audible->differ(exact, played));
    };
    return innerPoints(segment, [&](const Chord& chord) {
        const std::optional<CubeRootRamp> ramp =
            fader ? std::optional<CubeRootRamp>(std::in_place, chord.y0, chord.y1, roots) : std::nullopt;
        return std::ranges::none_of(std::array{0.25, 0.5, 0.75}, [&](double probe) {
            const double exact = segment.valueAt(chord.x0 + (chord.x1 - chord.x0) * probe);
            return strays(exact, chord.y0 + (chord.y1 - chord.y0) * probe) || (ramp && strays(exact, ramp->at(probe)));
        });
    });
}

std::optional<Audible> audibleOn(bool fader, double db) {
    return fader ? std::optional<Audible>(std::in_place, db) : std::nullopt;
}

}  // namespace

std::vector<AutoPoint> logicCurvePoints(const AutoPoint& from, const AutoPoint& to, bool fader, double tol) {
    const Segment segment{from, to, fader};
    return innerPoints(segment, [&](const Chord& chord) {
        const double exact = segment.valueAt((chord.x0 + chord.x1) / 2);
        return std::abs(exact - (chord.y0 + chord.y1) / 2) <= tol * segment.range();
    });
}

int flattenLane(Automation& lane, int steps) {
    // Without a curve, every point would be kept as it is.
    if (std::ranges::none_of(lane.points, [](const AutoPoint& point) { return point.curve.has_value(); })) return 0;
    return rebuild(lane, [&](const AutoPoint& point, const AutoPoint* next, std::vector<AutoPoint>& points) {
        points.push_back(point.curve ? AutoPoint{point.time, point.value, point.hold} : point);
        if (!next || curveIsLinear(point.curve)) return false;
        for (int step = 1; step < steps; ++step) {
            const double time = point.time + (next->time - point.time) * step / steps;
            points.push_back({time, segValue(point, *next, time, /*fader=*/false)});
        }
        return true;
    });
}

int flattenLaneBounded(Automation& lane) {
    const bool fader = isFader(lane.target.kind);
    const std::optional<Audible> audible = audibleOn(fader, boundedDB);  // the same bound for every segment
    CubeRoots roots;
    return rebuild(lane, [&](const AutoPoint& point, const AutoPoint* next, std::vector<AutoPoint>& points) {
        const bool curved = next && !curveIsLinear(point.curve);
        const bool plainFaderRamp = next && fader && !point.curve && point.logicCurve == 0;
        const AutoPoint uncurved{point.time, point.value, point.hold, std::nullopt, curved ? 0 : point.logicCurve};
        points.push_back(point.curve ? uncurved : point);
        if (curved || plainFaderRamp) append(points, boundedPoints(point, *next, boundedTol, audible, roots));
        return curved;
    });
}

int flattenLogicLane(Automation& lane) {
    // Without a Logic curve, every point would be kept as it is.
    if (std::ranges::none_of(lane.points, [](const AutoPoint& point) { return point.logicCurve != 0; })) return 0;
    const bool fader = isFader(lane.target.kind);
    return rebuild(lane, [&](const AutoPoint& point, const AutoPoint* next, std::vector<AutoPoint>& points) {
        points.push_back(point.logicCurve == 0 ? point : AutoPoint{point.time, point.value, point.hold, point.curve});
        if (!next || point.logicCurve == 0 || !curveIsLinear(point.curve)) return false;
        append(points, logicCurvePoints(point, *next, fader, logicFlatTol));
        return true;
    });
}

int flattenCurves(Project& song, std::string_view target, std::optional<std::string> why) {
    const int replaced = flattenAll(allLanes(song), [](Automation& lane) { return flattenLane(lane); });
    if (replaced > 0) {
        song.warnings.push_back(fmt::format("{} written as {} straight segments each ({})",
                                            counted(replaced, "curved automation segment"), curveSteps,
                                            why.value_or(std::string(target) + " has no curves")));
    }
    return replaced;
}

int flattenCurvesBounded(Project& song, std::string_view target) {
    const std::vector<AutomationPtr> lanes = allLanes(song);
    const int64_t before = faderPointCount(lanes);
    const int replaced = flattenAll(lanes, flattenLaneBounded);
    if (replaced > 0) {
        song.warnings.push_back(fmt::format(
            "{} written as straight segments within {:g} % of {} range ({:g} dB on volume "
            "and sends; {} has no curves; the curves are kept in extensions/lane_originals.json for our reader)",
            counted(replaced, "curved automation segment"), boundedTol * 100, agreeing(replaced, "its", "their"),
            boundedDB, target));
    }
    if (const int64_t added = faderPointCount(lanes) - before; added > 0) {
        song.warnings.push_back(fmt::format(
            "{} added to volume / send ramps so that Bitwig, which ramps its volume on its fader curve, stays "
            "within {:g} dB of them (the lanes are kept as they were in extensions/lane_originals.json for our reader)",
            counted(added, "point"), boundedDB));
    }
    return replaced;
}

int flattenLogicCurves(Project& song, std::string_view target) {
    const int replaced = flattenAll(allLanes(song), flattenLogicLane);
    if (replaced > 0) {
        song.warnings.push_back(fmt::format("{} written as straight segments within 0.2 % of "
                                            "the curve ({} has no Logic curves)",
                                            counted(replaced, "Logic automation curve"), target));
    }
    return replaced;
}

}  // namespace trell

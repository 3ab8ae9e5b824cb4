// The part of LiveTaper that redraws Logic's curves as Live's Bezier curves.

#include <fmt/core.h>

#include <algorithm>
#include <limits>

#include "base/Text.h"
#include "model/Curves.h"
#include "model/LiveTaper.h"
#include "model/Project.h"

namespace trell::LiveTaper {
namespace {

constexpr int shapeSteps = std::tuple_size_v<Shape> - 1;
constexpr double fitTolerance = 0.01;
constexpr int deepestSplit = 4;
constexpr int refinementStages = 12;
constexpr int passesPerStage = 8;

// Takes the curve if it is better. Most are not, which their first few samples show.
bool improve(Fit& best, const BezierCurve& curve, const Shape& shape) {
    double error = 0;
    for (int k = 1; k < shapeSteps; ++k) {
        const double distance = std::abs(bezierY(curve, static_cast<double>(k) / shapeSteps) - shape[k]);
        // The negated test also turns down a distance that is NaN. An equally good curve is
        // refused too, so a round of nudges that gains nothing reports no improvement and ends its
        // stage in `fitBezier`.
        if (!(distance < best.error)) return false;
        error = std::max(error, distance);
    }
    best = {curve, error};
    return true;
}

// Tries each control coordinate a step up and a step down. A trial that is taken becomes the base
// of the next one at once, so gains add up within a single pass. The clamp keeps the control
// points inside the unit square.
bool nudgeControls(Fit& best, double step, const Shape& shape) {
    bool improved = false;
    for (const auto control : {&BezierCurve::x1, &BezierCurve::y1, &BezierCurve::x2, &BezierCurve::y2}) {
        for (const double change : {step, -step}) {
            BezierCurve trial = best.curve;
            trial.*control = std::clamp(trial.*control + change, 0.0, 1.0);
            improved |= improve(best, trial, shape);
        }
    }
    return improved;
}

// Moves the segment to the times 0 to 1, in its own copies of the points, so that a fraction can
// serve as the time. A segment without length stays without length.
double valueAtFraction(AutoPoint from, AutoPoint to, double fraction, bool fader) {
    to.time = to.time > from.time ? 1 : 0;
    from.time = 0;
    return segValue(from, to, fraction, fader);
}

template <class Level>
bool appendPieces(const Level& level, double start, double end, int depth, std::vector<Piece>& pieces) {
    const double first = level(start);
    const double last = level(end);
    // Equal ends would make the division below one by zero. On a fader this includes ends that
    // differ in gain but both lie at or below -70 dB, where the position is 0.
    if (first == last) {
        pieces.push_back({start});
        return true;
    }
    Shape shape{};
    shape.back() = 1;
    for (int k = 1; k < shapeSteps; ++k) {
        // Dividing by the signed difference makes falling pieces rise from 0 to 1 too: from 0.8 to
        // 0.4, a level of 0.6 becomes 0.5.
        shape[k] = (level(start + (end - start) * k / shapeSteps) - first) / (last - first);
    }
    if (const Fit fit = fitBezier(shape); fit.error <= fitTolerance) {
        pieces.push_back({start, fit.curve});
        return true;
    }
    const double middle = (start + end) / 2;
    // The left half goes first, which keeps the pieces in order of time. Four halvings give pieces
    // of a sixteenth at the shortest; if one of those still does not fit, the whole segment fails,
    // and `pieces` may hold a part of it that `fitSegment` drops.
    return depth < deepestSplit && appendPieces(level, start, middle, depth + 1, pieces) &&
           appendPieces(level, middle, end, depth + 1, pieces);
}

int fitLane(Automation& lane) {
    const auto fader = isFader(lane.target.kind) ? std::optional(faderOf(lane.target.kind)) : std::nullopt;
    int fitted = 0;
    std::vector<AutoPoint> points;
    for (size_t i = 0; i < lane.points.size(); ++i) {
        const AutoPoint& from = lane.points[i];
        // The last point is paired with itself, so that nothing is read past the end.
        const AutoPoint& to = lane.points[std::min(i + 1, lane.points.size() - 1)];
        const bool isLogicCurve = from.logicCurve != 0 && isRamp(from, to) && curveIsLinear(from.curve);
        const auto pieces = isLogicCurve ? fitSegment(from, to, fader) : std::nullopt;
        if (!pieces) {
            points.push_back(from);
            continue;
        }
        ++fitted;
        for (const auto& [start, curve] : *pieces) {
            // A piece that starts at 0.25 of a segment from beat 4 to beat 8 gets its point at
            // beat 5. `livePosition` marks a curve already drawn on the fader's position, which
            // keeps `writeLane` from flattening it as a curve of the gain.
            points.push_back({.time = from.time + start * (to.time - from.time),
                              .value = start == 0 ? from.value : valueAtFraction(from, to, start, fader.has_value()),
                              .curve = curve,
                              .livePosition = fader && curve});
        }
    }
    // Replaced only now, as `from` and `to` refer into the old points.
    lane.points = std::move(points);
    return fitted;
}

}  // namespace

Fit fitBezier(const Shape& shape) {
    // The seeds have their control points along the shape's slopes at its two ends.
    const double startSlope = shapeSteps * shape[1];
    const double endSlope = shapeSteps * (1 - shape[shapeSteps - 1]);
    Fit best{{0, 0, 1, 1}, std::numeric_limits<double>::infinity()};
    for (int i = 1; i <= shapeSteps; ++i) {
        const double reach = static_cast<double>(i) / shapeSteps;
        improve(best, {reach, std::min(startSlope * reach, 1.0), 1 - reach, std::max(1 - endSlope * reach, 0.0)},
                shape);
    }
    // The step halves from 1/16 down to 1/32768, and a stage ends early once no nudge helps.
    double step = 1.0 / shapeSteps;
    for (int stage = 0; stage < refinementStages; ++stage, step /= 2) {
        for (int pass = 0; pass < passesPerStage; ++pass) {
            if (!nudgeControls(best, step, shape)) break;
        }
    }
    return best;
}

std::optional<std::vector<Piece>> fitSegment(const AutoPoint& from, const AutoPoint& to, std::optional<Fader> fader) {
    const auto level = [&](double fraction) {
        const double value = valueAtFraction(from, to, fraction, fader.has_value());
        return fader ? position(value, *fader) : value;
    };
    std::vector<Piece> pieces;
    if (!appendPieces(level, 0, 1, 0, pieces)) return std::nullopt;
    return pieces;
}

int fitLogicCurves(Project& song) {
    int fitted = 0;
    for (const AutomationPtr& lane : channelLanes(song)) {
        if (!isMIDI(lane->target.kind) && lane->target.kind != AutoKind::tempo) fitted += fitLane(*lane);
    }
    if (fitted > 0) {
        song.warnings.push_back(
            fmt::format("{} written as Live curves (within 1 % of the segment, split up to 16 pieces)",
                        counted(fitted, "Logic automation curve")));
    }
    return fitted;
}

}  // namespace trell::LiveTaper

/*
 * Adds points to the ramps of a pan lane so that converting just the points keeps the sound
 * between them close. A straight ramp is halved for as long as its middle strays. A curved ramp
 * keeps its curve if the curve still fits between converted ends, and is otherwise cut into
 * straight pieces. The new points carry source positions, which the caller converts later.
 */
#include "base/Limits.h"
#include "base/Numbers.h"
#include "model/Curves.h"
#include "passes/panlaw/PanLanes.h"

namespace trell::PanLaw {
namespace {

constexpr double toleranceDB = 0.25;
// Halving happens at depths 0 to 7, which puts at most 255 points inside one ramp.
constexpr int deepestHalving = 7;
// The middle of a curve can agree by chance while its quarters stray, so depths 0 and 1 always
// split.
constexpr int forcedCurveHalvings = 2;

bool levelsAgree(double a, double b) {
    const auto [low, high] = std::minmax(a, b);
    // A nearly inaudible level may be doubled: 0.03 and 0.06 agree. Above that, 1 and 1.02 agree
    // at 0.17 dB.
    if (low <= inaudibleGain) return high <= 2 * inaudibleGain;
    return dbFromGain(high / low) <= toleranceDB;
}

bool isCurved(const AutoPoint& point) { return point.logicCurve != 0 || !curveIsLinear(point.curve); }

// One ramp of a pan lane, under both laws.
struct Ramp {
    const AutoPoint& first;
    const AutoPoint& last;
    Law from;
    Law to;

    // A point on the ramp, and what it becomes.
    struct Knot {
        AutoPoint point;
        Converted converted;
    };
    Knot knot(double time, double value) const { return {{time, value}, convert(value, from, to)}; }
    Knot start() const { return knot(first.time, first.value); }
    Knot end() const { return knot(last.time, last.value); }

    // The volume's scale is shared out between the two, so that neither is judged alone at the edge of hearing.
    bool soundsAlike(double sourcePosition, Converted played) const {
        const Gains source = gains(from, sourcePosition);
        const Gains target = gains(to, played.position);
        // Dividing one side by the root of the scale and multiplying the other by it keeps the
        // ratio between them as it would be with the full scale.
        const double share = std::sqrt(played.scale);
        return levelsAgree(source.left / share, target.left * share) &&
               levelsAgree(source.right / share, target.right * share);
    }

    // Whether the curve, drawn between its converted ends, strays at one of its inner eighths.
    bool curveOff() const {
        const Converted a = start().converted;
        const Converted b = end().converted;
        for (int eighth = 1; eighth < 8; ++eighth) {
            const double fraction = eighth / 8.0;
            const double shape =
                curveIsLinear(first.curve) ? logicCurveY(fraction, first.logicCurve) : bezierY(*first.curve, fraction);
            // The position follows the curve, but the scale moves evenly in decibels over time, as
            // compensate plays it. Positions are rounded as they will be stored.
            const Converted played{round9(a.position) + (round9(b.position) - round9(a.position)) * shape,
                                   a.scale * std::pow(b.scale / a.scale, fraction)};
            if (!soundsAlike(first.value + (last.value - first.value) * shape, played)) return true;
        }
        return false;
    }

    void appendBetween(const Knot& a, const Knot& b, int depth, std::vector<AutoPoint>& points) const {
        if (depth > deepestHalving) return;
        const double time = (a.point.time + b.point.time) / 2;
        // On a curve the value comes from the whole original ramp, not from the piece between the
        // two knots.
        const double value =
            isCurved(first) ? segValue(first, last, time, /*fader=*/false) : (a.point.value + b.point.value) / 2;
        // What the target plays halfway if nothing is added: the mean of the positions and the
        // geometric mean of the scales.
        const Converted played{(round9(a.converted.position) + round9(b.converted.position)) / 2,
                               std::sqrt(a.converted.scale * b.converted.scale)};
        const bool mustHalve = isCurved(first) && depth < forcedCurveHalvings;
        if (!mustHalve && soundsAlike(value, played)) return;

        const Knot middle = knot(time, value);
        // First half, middle, second half: this order keeps the points sorted by time.
        appendBetween(a, middle, depth + 1, points);
        points.push_back(middle.point);
        appendBetween(middle, b, depth + 1, points);
    }

    void appendTo(std::vector<AutoPoint>& points) const {
        const bool staysWhole = isCurved(first) ? !curveOff() : first.curve.has_value();
        // A curve that is cut up must leave its first point, or it would bend the first short
        // piece as well. The ramp's last point is not added here, since the loop in subdivide adds
        // it in its next round.
        points.push_back(isCurved(first) && !staysWhole ? AutoPoint{first.time, first.value} : first);
        if (!staysWhole) appendBetween(start(), end(), 0, points);
    }
};

}  // namespace

void subdivide(Automation& pan, Law from, Law to) {
    // The ramps hold references into pan.points, so the results are collected apart and swapped in
    // at the end.
    std::vector<AutoPoint> points;
    for (size_t i = 0; i < pan.points.size(); ++i) {
        if (i + 1 < pan.points.size() && isRamp(pan.points[i], pan.points[i + 1])) {
            Ramp{pan.points[i], pan.points[i + 1], from, to}.appendTo(points);
        } else {
            points.push_back(pan.points[i]);
        }
        // Checked after each source point, so that a lane which grows too long is noticed early.
        checkLimit(static_cast<double>(points.size()), Limits::laneSamples, "automation points");
    }
    pan.points = std::move(points);
}

}  // namespace trell::PanLaw

/*
 * Evaluates automation between two points. segValue turns the beat into a fraction of the segment,
 * lets a Bézier curve or else a Logic curve bend it, and applies the result to the change in
 * value. On a fader the Logic curve bends the fader's path instead, so gains pass through
 * faderFromGain and back.
 */
#include "model/Curves.h"

#include <algorithm>
#include <cmath>

namespace trell {
namespace {

constexpr double unityFader = 90;
constexpr double topFader = 127;

double bezierCoordinate(double first, double second, double t) {
    const double rest = 1 - t;
    return 3 * t * rest * rest * first + 3 * t * t * rest * second + t * t * t;
}

double steepness(int amount) { return std::abs(static_cast<double>(amount)) / 10 + 1; }

}  // namespace

bool curveIsLinear(const std::optional<BezierCurve>& curve) {
    return !curve || (std::abs(curve->x1 - curve->y1) < 1e-9 && std::abs(curve->x2 - curve->y2) < 1e-9);
}

// Both coordinates depend on a parameter t, so the t for this x is found by bisection. This needs
// x to rise with t, as it does for x1 and x2 from 0 to 1.
double bezierY(const BezierCurve& curve, double x) {
    constexpr int bisections = 48;
    double low = 0;
    double high = 1;
    for (int i = 0; i < bisections; ++i) {
        const double middle = (low + high) / 2;
        (bezierCoordinate(curve.x1, curve.x2, middle) < x ? low : high) = middle;
    }
    return bezierCoordinate(curve.y1, curve.y2, (low + high) / 2);
}

double logicCurveY(double x, int amount) {
    const auto slowStart = [k = steepness(amount)](double at) { return at / (at + (1 - at) * k); };
    return amount >= 0 ? slowStart(x) : 1 - slowStart(1 - x);
}

// Solves logicCurveY for x. With an amount of 10 the steepness is 2: x = 0.5 gives y = 1/3, and
// 1/3 gives 0.5 again.
double logicCurveX(double y, int amount) {
    const auto slowStart = [k = steepness(amount)](double at) { return at * k / ((1 - at) + at * k); };
    return amount >= 0 ? slowStart(y) : 1 - slowStart(1 - y);
}

// Gain 1 gives 90 and 0.25 gives 45. Gains above about 1.99 stop at 127 and do not come back from
// gainFromFader.
double faderFromGain(double gain) { return gain > 0 ? std::min(std::sqrt(gain) * unityFader, topFader) : 0; }

double gainFromFader(double fader) { return fader > 0 ? (fader / unityFader) * (fader / unityFader) : 0; }

bool isRamp(const AutoPoint& from, const AutoPoint& to) {
    return !from.hold && to.time > from.time && to.value != from.value;
}

double segValue(const AutoPoint& from, const AutoPoint& to, double beat, bool fader) {
    if (from.hold || !(to.time > from.time)) return from.value;
    const double fraction = (beat - from.time) / (to.time - from.time);
    const double clamped = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
    const double change = to.value - from.value;

    if (!curveIsLinear(from.curve)) return from.value + change * bezierY(*from.curve, clamped);
    if (from.logicCurve == 0) return from.value + change * fraction;
    const double shaped = logicCurveY(clamped, from.logicCurve);
    if (!fader) return from.value + change * shaped;
    const double start = faderFromGain(from.value);
    return gainFromFader(start + shaped * (faderFromGain(to.value) - start));
}

}  // namespace trell

// The shapes of automation segments.
#pragma once

#include "model/Automation.h"

namespace trell {

bool curveIsLinear(const std::optional<BezierCurve>& curve);
double bezierY(const BezierCurve& curve, double x);

// Logic's curve on the unit square, and its inverse. A positive amount starts slowly.
double logicCurveY(double x, int amount);
double logicCurveX(double y, int amount);

// Logic's fader values: 90 is unity gain, 127 the top.
double faderFromGain(double gain);
double gainFromFader(double fader);

// Whether the value moves gradually between two neighbouring points.
bool isRamp(const AutoPoint& from, const AutoPoint& to);

// The value at a beat between two neighbouring points. With `fader`, a Logic curve shapes the fader's travel.
double segValue(const AutoPoint& from, const AutoPoint& to, double beat, bool fader);

}  // namespace trell

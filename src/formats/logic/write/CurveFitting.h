// Bezier-curved automation segments as Logic curves, where one curve amount draws the segment closely enough.
#pragma once

#include "model/Project.h"

namespace trell::Logic::LogicAutomation {

// The largest distance, as a share of a segment's range, at which a Logic curve stands for a Bezier curve.
inline constexpr double curveFitTolerance = 0.02;

// Replaces each such segment of the channel and MIDI clip lanes by its Logic curve, with one warning. Returns how many
// it replaced; the curves left are for the caller to straighten.
int fitLogicCurves(Project& song);

}  // namespace trell::Logic::LogicAutomation

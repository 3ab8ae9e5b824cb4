// Replacing curved automation segments by straight pieces, for targets that cannot hold the curves.
// Each function returns the number of curved segments it replaced; those for a whole song also add a warning.
#pragma once

#include "model/Project.h"

namespace trell {

inline constexpr int curveSteps = 16;
inline constexpr double boundedTol = 0.01;  // the tolerances are shares of a segment's range of values
inline constexpr double boundedDB = 0.5;
inline constexpr double logicFlatTol = 0.002;

// Bezier curves, in a fixed number of pieces. `why` replaces the reason "<target> has no curves".
int flattenLane(Automation& lane, int steps = curveSteps);
int flattenCurves(Project& song, std::string_view target, std::optional<std::string> why = std::nullopt);

// Bezier curves, in as few pieces as keep within `boundedTol`. On faders the pieces, and straight ramps too, also keep
// within `boundedDB` for a player that ramps on a cube-root fader curve.
int flattenLaneBounded(Automation& lane);
int flattenCurvesBounded(Project& song, std::string_view target);

// Logic curves, within `logicFlatTol`.
int flattenLogicLane(Automation& lane);
int flattenLogicCurves(Project& song, std::string_view target);

// The points that `flattenLogicLane` puts between the ends of one segment.
std::vector<AutoPoint> logicCurvePoints(const AutoPoint& from, const AutoPoint& to, bool fader, double tol);

}  // namespace trell

// Moving flattened points through a mapping that is not linear, adding those that keep the lane, as the target plays
// it, close to the source. Each call of a mapping runs a whole device translator, so their number is bounded.
#pragma once

#include "devices/stock/automation/LanePoints.h"
#include "devices/stock/automation/Taper.h"

namespace trell::StockAuto {

// Between neutral values and those of one device parameter.
struct TwoWayMapping {
    Mapping toDevice;
    Mapping fromDevice;
};

// Values go through `value`. A ramp on which `test`, the same mapping without its steps, bends is cut into pieces.
Points convertPoints(const Points& points, const Mapping& value, const Mapping& test);

// A new lane of the flattened points and the default value, converted. Without `test`, `value` serves for both.
AutomationPtr mappedLane(const Automation& lane, AutoTarget target, const Mapping& value, const Mapping& test = {});

// The points, with one more wherever a ramp enters or leaves the range that the device can hold.
Points rangeCorners(const Points& points, const TwoWayMapping& mapping);

// Neutral points as Live's breakpoints, and back.
Points livePointsFromModel(const Points& points, const TwoWayMapping& mapping, const Taper& taper);
Points livePointsToModel(const Points& points, const Mapping& fromLive, const Taper& taper);

}  // namespace trell::StockAuto

// Logic's Stereo Delay and Tape Delay play a low cut that is set above the high cut as the high cut.
// Here is what that makes of two lanes. They may be in any common unit.
#pragma once

#include "devices/stock/automation/LanePoints.h"

namespace trell::StockAuto {

// The low lane with every value above the high lane lowered to it. Null when there is no such value.
AutomationPtr capLane(const Automation& low, const Automation& high);

struct Cut {
    Points points;  // flattened; empty when the cut is not automated
    double setting;
};

struct PlayedCuts {
    Points high;
    Points low;
};

// With `push`, the cut that moves drags the other along, as in Logic.
enum class Coupling { none, push };

// Both cuts on their joint times.
PlayedCuts playedCuts(const Cut& high, const Cut& low, Coupling coupling);

// Whether two lanes stay within one step of Logic's cut scale of each other.
bool sameLine(const Points& a, const Points& b);

}  // namespace trell::StockAuto

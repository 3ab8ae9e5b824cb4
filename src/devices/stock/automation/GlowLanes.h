// ChromaGlow's neutral output is its Output parameter plus a gain that depends on its Drive. So a moving drive moves
// the one output or the other, and the two lanes are converted together.
#pragma once

#include "devices/stock/automation/LanePoints.h"
#include "devices/stock/automation/LogicLaneWriter.h"

namespace trell::StockAuto {

// The part of `logicWriter` for a lane of the drive, or of the output while the drive has a lane. None for any other.
// Both lanes of such a pair give the same Output lane.
std::optional<LogicWriting> glowWriter(const Automation& lane, const Plugin& plugin, const std::vector<double>& params,
                                       std::span<const AutomationPtr> others);

// The stock lane of the output, from Logic's lanes for Drive and, if there is one, for Output. Null when the output
// stays at its setting, or the plug-in's settings cannot be read.
AutomationPtr glowOutputLane(const PluginPtr& plugin, const Points& drive, const std::optional<Points>& output);

}  // namespace trell::StockAuto

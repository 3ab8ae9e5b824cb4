// The track plan's stacks and returns as strips: summing stacks and returns on Aux strips fed by buses, folder
// stacks on folder strips, and the arrange rows ordered and indented below their stacks.
#pragma once

#include "formats/logic/write/TrackPlan.h"

namespace trell::Logic {

struct StackLayer {
    std::map<std::string, int64_t> buses;    // stack or return name to its bus
    std::map<std::string, int64_t> folders;  // folder stack name to its number
};

StackLayer addStackLayer(LogicProjectData& data, const Project& song, const TrackPlan& plan,
                         const LogicExtras::Warn& warn);

}  // namespace trell::Logic

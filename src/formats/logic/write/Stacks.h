// Return tracks and summing stacks: each main track moves onto a free Aux strip fed by a free Bus strip, and the
// members of a summing stack output to that bus.
#pragma once

#include <map>

#include "formats/logic/write/Sends.h"

namespace trell::Logic::LogicExtras {

struct StackSpec {
    std::string name;                  // of the main track
    std::vector<std::string> members;  // their written names
};

// Track name to bus number, for the stacks and returns that received an Aux strip.
std::map<std::string, int64_t> addSummingStacks(LogicProjectData& data, const std::vector<StackSpec>& stacks,
                                                const std::vector<std::string>& returns, const Warn& warn);

}  // namespace trell::Logic::LogicExtras

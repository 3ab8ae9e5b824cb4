// Orders of a module that playing from its start never reaches. Game and demo modules often keep several tunes in one
// order list, each started from its own position; only the first is converted.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "model/Project.h"

namespace trell::Tracker {

// The notes of each order position that playing never entered; positions without notes may be left out.
using UnreachedNotes = std::map<int, int64_t>;

// A warning and a to-do that name the positions (counted from 0, as the trackers show them) and their notes. Nothing
// when they hold no note.
void reportUnreachedOrders(Project& project, const UnreachedNotes& unreached);

// "3-7, 12" for the positions 3 to 7 and 12.
std::string positionRuns(const UnreachedNotes& unreached);

}  // namespace trell::Tracker

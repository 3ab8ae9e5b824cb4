// Tells the user what the engine approximated or left out: to-do entries, warnings and things not carried.
#pragma once

#include "tracker/model/Run.h"

namespace trell::Tracker {

// The last step of a run.
void addTodos(const Run& run);

}  // namespace trell::Tracker

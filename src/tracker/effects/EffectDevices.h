// The effects of each track's chain as built-in devices of its channel, with their automation.
#pragma once

#include "tracker/model/Run.h"

namespace trell::Tracker {

// Records what was converted, what was refused and which commands were not carried.
void effectDevices(const Run& run);

}  // namespace trell::Tracker

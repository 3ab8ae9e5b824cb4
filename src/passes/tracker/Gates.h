// What becomes of the tremolo that the engine made of a regular volume chop.
#pragma once

#include "passes/tracker/TrackTarget.h"

namespace trell::Tracker {

// It stays where the target has a device that can play it, and becomes volume automation elsewhere.
void prepareGate(const TrackTarget& on, const PluginPtr& gate);

}  // namespace trell::Tracker

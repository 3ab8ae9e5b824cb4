// Logic's sampler holds its volume in whole decibels from -96 to +102 dB. Before the levels are written, the part of a
// lone sampler's volume that it cannot hold moves onto its track's fader, and where even the fader cannot hold it the
// user gets a to-do.
#pragma once

#include <functional>

#include "model/Project.h"

namespace trell::Logic {

// Changes channel volumes and their volume lanes; the action it returns puts every one of them back.
std::function<void()> samplerFaderRest(Project& song);

}  // namespace trell::Logic

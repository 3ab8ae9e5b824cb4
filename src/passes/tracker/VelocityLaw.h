// A tracker's velocity is a linear amplitude, where the samplers of Logic and Live have laws of their own.
#pragma once

#include "model/DAWFormat.h"
#include "model/Project.h"

namespace trell::Tracker {

// For those two, rewrites the velocities of sampler tracks so that the levels come out as in the tracker.
// For any other target, marks the samplers as linear.
void velocityLaw(Project& song, DAWFormat target);

}  // namespace trell::Tracker

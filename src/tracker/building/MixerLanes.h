// The movements of a track's mixer as lanes of its channel.
#pragma once

#include "tracker/model/Run.h"

namespace trell::Tracker {

// From the envelopes on the mixer's volume. A channel whose volume the notes already move keeps that.
void mixerEnvelopes(const Run& run);

// From the track pan commands. A channel that has a pan lane keeps it.
void prePanLanes(const Run& run);

}  // namespace trell::Tracker

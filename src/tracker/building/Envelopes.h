// Pattern envelopes on the song's timeline.
#pragma once

#include "tracker/model/Run.h"

namespace trell::Tracker {

// The envelope that the slot's own pattern has for the parameter, or null. An alias does not share envelopes.
const Envelope* envelopeIn(const Run& run, const Slot& slot, Record::ParameterKey parameter);

// Its points on the lines that the slot plays, with values as stored. The first value holds from the slot's start, and
// the last until whatever comes next.
std::vector<AutoPoint> envelopePoints(const Envelope& envelope, const Slot& slot);

}  // namespace trell::Tracker

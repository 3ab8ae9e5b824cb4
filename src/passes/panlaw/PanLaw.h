// The pass that keeps each channel as loud on each side as it was, under the target's pan law and fader.
#pragma once

#include "model/Project.h"
#include "model/WriterHolds.h"
#include "passes/panlaw/Laws.h"

namespace trell::PanLaw {

// Converts the pans, then fits the faders. Returns the number of channels whose pan it converted to another.
int apply(Project& song, const WriterHolds& target);

// Returns whether anything changed.
bool convertChannel(Channel& channel, Law from, Law to);

// Brings every level under the fader's maximum. The excess goes to a Gain device as far as the target allows, and the
// rest becomes a to-do entry. Returns the number of channels that were too loud.
int fitFader(Project& song, const WriterHolds& target);

}  // namespace trell::PanLaw

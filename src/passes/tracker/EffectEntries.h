// What the to-do list says of the effects that the engine translated and of the volume changes it drew, once the
// target is known.
#pragma once

#include "passes/tracker/TrackTarget.h"

namespace trell::Tracker {

// An entry that says how an effect was converted stays only where the target's writer writes that device. Elsewhere
// the entry that says the device was left out is the only one: the writer's own, or this pass's where the writer
// says nothing about effects.
void prepareEffectEntries(const TrackTarget& on);

// Volume changes said to be written as volume automation are said to be missing where the target gets no track lanes.
void prepareVolumeEntries(const TrackTarget& on);

// The entry of envelopes that are not carried says which others the target's writer writes.
void prepareAutomationEntries(const TrackTarget& on);

}  // namespace trell::Tracker

// A clip's controller, pitch-bend and pressure lanes as MIDI messages.
#pragma once

#include "base/Limits.h"
#include "formats/midi/TrackChunk.h"
#include "model/Clip.h"

namespace trell::MIDIFile {

bool isControllerLane(const Automation& lane);

// Ramps are sampled every 64th of a beat, at the cost of `samples`. A message equal to the one before is left out.
void addLaneEvents(TrackChunk& chunk, const Automation& lane, const MidiClip& clip, Budget& samples);

}  // namespace trell::MIDIFile

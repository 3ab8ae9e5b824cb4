// Sums an instrument's modulation up in the three forms that the engine uses.
#pragma once

#include "platform/Xml.h"
#include "tracker/model/Instrument.h"

namespace trell::RenoiseReader {

// Fills `mods`, `env` and `volEnds`. The instrument's samples have been read.
void takeModulation(XmlElement sampleGenerator, Tracker::Instrument& instrument);

}  // namespace trell::RenoiseReader

// Small tracker modules as their trackers save them.
#pragma once

#include "base/Bytes.h"

namespace trell {

// One pattern of 64 rows at speed 6 and 125 BPM, where C-4 of instrument 1 starts on the first row of the first
// channel. Its one sample is a loop of 1000 frames of a square wave, at 8363 Hz.
Bytes oneNoteXM();
Bytes oneNoteS3M();
Bytes oneNoteIT();

// The square wave as 16-bit frames.
std::vector<int> squareWave();

}  // namespace trell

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

namespace trell {

// A ProTracker cell: period, sample number, effect and parameter.
struct ModNote {
    int row;
    int channel;
    int period;
    int sample;
    int fx = 0;
    int par = 0;
};

// A 4-channel "M.K." module of one pattern played once, whose sample 1 is the square wave, looping, at volume 64.
Bytes protrackerModule(const std::vector<ModNote>& notes);

}  // namespace trell

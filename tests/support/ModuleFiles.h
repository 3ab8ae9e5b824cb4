// Small tracker modules as their trackers save them.
#pragma once

#include "base/Bytes.h"

namespace trell {

// One pattern of 64 rows at speed 6 and 125 BPM, where C-4 of instrument 1 starts on the first row of the first
// channel. Its one sample is a loop of 1000 frames of a square wave, at 8363 Hz. The XM plays the pattern `plays`
// times, up to 256.
Bytes oneNoteXM(int plays = 1);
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

// A 4-channel "M.K." module of one pattern played `plays` times (up to 128), whose sample 1 is the square wave,
// looping, at volume 64.
Bytes protrackerModule(const std::vector<ModNote>& notes, int plays = 1);

}  // namespace trell

namespace trell {

// An MMD1 module in BPM mode at 125 BPM, 4 lines to a beat: one block of 16 rows and 2 tracks. Track 1 plays note 13
// of sample instrument 1 (the square wave, looping); track 2 plays note 61 of instrument 2, a MIDI instrument on
// channel 3 with preset 5, and sets controller 7 to 64 on row 5.
Bytes octamedModule();

}  // namespace trell

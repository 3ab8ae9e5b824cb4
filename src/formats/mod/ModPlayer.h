// Plays a MOD module tick by tick into the engine's notes, with their bends, glides, levels, arpeggios and
// retriggers already worked out.
#pragma once

#include <set>

#include "formats/mod/ModFile.h"
#include "tracker/model/PlayedNote.h"
#include "tracker/model/Record.h"
#include "tracker/model/Timeline.h"

namespace trell::ModReader {

inline constexpr int mostRows = 50'000;
inline constexpr int64_t mostTickWork = 4'000'000;  // ticks times channels

// Notes that could not be kept.
struct Extra {
    std::map<int, int64_t> empty;  // by channel: on samples without audio
    int64_t outOfRange = 0;        // keys outside 0 to 127
};

struct Facts {
    int lpb = 4;
    std::string ending = "end of the order list";
    int stopOrder = 0;
    int stopRow = 0;
    bool openEnd = true;    // false when F00 stopped the song
    std::set<int> reached;  // order positions entered
};

struct Playback {
    Tracker::PlayedNotes notes;  // in the order they started
    Tracker::Timeline timeline;
    Facts facts;
};

Playback play(const Module& module, Tracker::Record& rec, Extra& extra);

// The speed that the first row played sets.
int firstSpeed(const Module& module);

// Period 428 is key 60.
int periodKey(int period);

}  // namespace trell::ModReader

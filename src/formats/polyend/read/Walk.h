// Plays the song track by track over the timeline, and turns every struck step into a note for the tracker engine:
// its start and end, key, level, pan and pitch, and the level changes while it sounds. What it cannot carry it
// counts in the facts.
#pragma once

#include "formats/polyend/read/Timeline.h"
#include "tracker/model/PlayedNote.h"

namespace trell::PolyendReader {

inline constexpr int ticksPerStep = 48;
inline constexpr int64_t mostRollRepeats = 200'000;

// Of each note: the slice that its step asked for, its step's note, and the slice that it plays in the end.
struct Meta {
    std::optional<int> slice;
    int note = 0;
    int k = 0;
};

struct WalkResult {
    Tracker::PlayedNotes notes;
    std::vector<Meta> meta;  // by note
};

WalkResult walk(const Proj& project, const Patterns& patterns, const Slots& slots, const Time& time, Facts& facts);

// `value` within a..b, mapped onto c..d, the division truncating.
int imapClamped(int value, int a, int b, int c, int d);

}  // namespace trell::PolyendReader

// The playlist laid out in beats: sixteenth-note steps at the project's tempo, with swing, tempo and break effects.
#pragma once

#include "formats/polyend/format/Records.h"
#include "tracker/model/Timeline.h"

namespace trell::PolyendReader {

struct SongStep {
    int slot;  // the playlist entry
    int pn;    // the pattern
    int s;     // the step in it
    double beat;
    double dur;
};

struct Time {
    std::vector<SongStep> steps;
    std::vector<TempoPoint> tempo;
    std::vector<Tracker::Slot> slots;
    double end = 0;
    bool stopped = false;  // before the playlist ended
};

inline constexpr int64_t mostSongSteps = 200'000;

Time timeline(const Proj& project, const Patterns& patterns);

}  // namespace trell::PolyendReader

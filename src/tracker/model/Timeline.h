// A song's order laid out in beats.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/Collections.h"
#include "model/TempoMap.h"

namespace trell::Tracker {

// When one line is played.
struct TimedLine {
    int index;  // in its pattern
    double start;
    double len;  // of one line
    double adv;  // to the next line, which is further when this one is held
    int lpb;
    int tpl;

    double end() const { return start + len; }
    double tick() const { return len / tpl; }
};

// One played entry of the sequence. It starts where the one before ends.
struct Slot {
    int seq;
    int pattern;
    double start;
    double end;
    std::vector<TimedLine> lines;
    std::vector<int> muted;  // tracks, ascending
    std::optional<std::string> section;

    bool mutes(int track) const { return std::ranges::binary_search(muted, track); }
};

struct Timeline {
    std::vector<Slot> slots;
    std::vector<TempoPoint> tempo;  // the first at beat 0
    double end = 0;
};

}  // namespace trell::Tracker

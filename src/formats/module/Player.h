// Plays a module through its order list row by row, and writes what it hears in the engine's pattern notation. Each
// row's effects are summed into the engine's commands, without playing tick by tick.
#pragma once

#include <array>
#include <set>

#include "formats/module/Module.h"
#include "tracker/model/Line.h"
#include "tracker/model/Timeline.h"

namespace trell::TrackerSong {

inline constexpr int64_t mostRows = 100'000;

// One channel's state while playing.
struct Chan {
    int inst = -1;
    int key = -1;  // of the sounding note
    int smp = -1;
    double off = 0;     // semitones from `key`, after slides and glides
    double target = 0;  // of a glide, in semitones from `key`
    int pan = centrePan;
    std::map<std::string, int, std::less<>> mem;
    std::array<int, 2> vib{0, 0};  // speed, depth
    int loopRow = 0;
    int loopN = 0;
    int notes = 0;
};

// What could not be carried, counted by channel (-1 for the whole song) and text.
struct Tally {
    std::map<std::pair<int, std::string>, int64_t> counts;

    void count(int channel, const std::string& text, int64_t amount = 1) { counts[{channel, text}] += amount; }
};

// One channel's line of a row, or none when the cell says nothing to the engine.
std::optional<Tracker::Line> cellLine(const Module& module, Chan& chan, const Cell& cell, int speed, int channel,
                                      Tally& tally);

// The rendered lines of one slot: line index, then channel.
using LineMap = std::map<int, std::map<int, Tracker::Line>>;

struct Played {
    Tracker::Timeline timeline;
    std::vector<LineMap> lines;  // by slot
    std::vector<Chan> channels;
    Tally tally;
    std::set<int> reached;  // order positions entered
};

Played play(const Module& module);

// "C-4" for 48.
std::string noteText(int key);
// -1 when the instrument or the key maps to no sample of the module.
int sampleOf(const Module& module, int instrument, int key);
// Effect columns of at most `most` each until the total is used up.
std::vector<Tracker::EffectColumn> split(const std::string& command, int64_t total, int64_t most);

}  // namespace trell::TrackerSong

// The one model of a module that the FastTracker 2, Impulse Tracker and Scream Tracker 3 readers fill and the row
// player reads. Keys count semitones from C-0; at key 48 a sample plays at its `rate`.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Bytes.h"
#include "model/DAWFormat.h"
#include "tracker/report/Rewording.h"

namespace trell::TrackerSong {

inline constexpr int keyCount = 120;
inline constexpr int centrePan = 128;  // pans run from 0 (left) to 256 (right)
inline constexpr int mostChannels = 64;
inline constexpr int sampleKey = 48;
inline constexpr int64_t mostFrames = 16'777'216;  // of one sample
// Where a file gives none: 6 ticks a row at 125 beats of 24 ticks a minute, and a sample at 8363 Hz at `sampleKey`.
inline constexpr int defaultSpeed = 6;
inline constexpr int defaultTempo = 125;
inline constexpr int defaultRate = 8363;

namespace Note {
inline constexpr int none = -1;
inline constexpr int off = -2;
}  // namespace Note

// One effect of a cell, in the vocabulary that the cell rendering and the row player share. With a memory slot, a
// value of 0 takes the last other value stored in that slot on the channel.
struct Cmd {
    std::string kind;
    int v = 0;
    std::string mem;    // slot name; empty for none
    std::string label;  // the effect as the tracker writes it; for "todo" the whole text

    bool operator==(const Cmd&) const = default;
};

struct Cell {
    int note = Note::none;
    int inst = -1;  // from 0
    int vol = -1;   // 0 to 64
    std::vector<Cmd> cmds;
};

struct Pat {
    int rows = 64;
    std::map<int, Cell> cells;  // by row * 64 + channel

    static int keyOf(int row, int channel) { return row * mostChannels + channel; }
};

struct Env {
    std::vector<std::pair<int, int>> points;  // tick, value 0 to 64
    int sustain = -1;                         // an index outside the points is none
    bool loop = false;
};

struct Inst {
    struct Mapping {
        int sample = -1;
        int offset = 0;  // semitones
    };

    std::string name;
    std::vector<Mapping> keymap = std::vector<Mapping>(keyCount);
    std::optional<Env> env;
    std::optional<double> fade;  // ticks after a note-off
    std::string nna = "Cut";
    double volume = 1;
    int pan = -1;
    std::vector<std::string> todo;
};

struct Smp {
    std::string name;
    Bytes pcm;  // 16-bit little-endian, channels interleaved
    int channels = 1;
    int64_t frames = 0;
    int rate = defaultRate;  // of `sampleKey`
    int transpose = 0;       // semitones
    int finetune = 0;        // 1/128 semitone
    std::string loop = "Off";
    int64_t loopStart = 0;
    int64_t loopEnd = 0;
    int volume = 64;
    double gvol = 1;
    int pan = -1;
    std::vector<std::string> notes;
};

struct Module {
    DAWFormat format = DAWFormat::xm;  // xm, it or s3m
    std::string app;
    std::string title;
    int channels = 0;
    std::vector<int> orders;  // -1 is skipped, below -1 ends the song
    std::vector<Pat> patterns;
    std::vector<Inst> instruments;
    std::vector<Smp> samples;
    int speed = defaultSpeed;  // ticks per row
    int tempo = defaultTempo;  // beats of 24 ticks a minute
    double gvol = 1;
    std::vector<int> chanPan;
    std::vector<double> chanVol;
    std::vector<bool> chanMute;  // the tracker plays the channel silent: its notes are kept, on a muted track
    bool linear = false;         // pitch slides in 1/64 semitone, else in Amiga periods
    std::vector<std::string> todo;
    Tracker::Words words;  // the engine's commands in the tracker's own names
    std::string arpCmd;    // the arpeggio command as the tracker writes it
};

// Row commands act on the whole row and are the player's; the others are rendered per channel.
bool isRowKind(std::string_view kind);

// The rates a sample plays at, in Hz.
inline constexpr int lowestRate = 1000;
inline constexpr int highestRate = 192000;
// The rate within them, and the finetune in 1/128 semitone that keeps the pitch of the rate given.
std::pair<int, int> rateTune(int64_t rate);

// The Impulse Tracker and Scream Tracker 3 "S" effect of parameter `p`: its first digit picks the effect, its second
// is the effect's value. The five that both trackers play alike become commands, any other the to-do that the
// tracker's `texts` give for its digit; parameter 0 is nothing.
using SEffectTexts = std::array<const char*, 16>;
std::vector<Cmd> sEffect(int p, const SEffectTexts& texts);

}  // namespace trell::TrackerSong

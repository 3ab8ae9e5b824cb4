/*
 * Plays the module's order row by row without sound, noting when each line falls, how long it
 * lasts and where the tempo changes. Walk keeps the beat, tempo and tick count across blocks,
 * while loop state lives for a single pass through one block. In playBlock, cmdsOf gathers a row's
 * commands, rowEffects applies them, noteTempo records the resulting tempo, and after that the
 * beat advances. The walk ends at a stop, at the end of the order, on returning to a place already
 * entered, or at mostLines.
 */
#include "formats/med/MedTimeline.h"

#include <algorithm>
#include <array>
#include <set>

#include "tracker/model/Curve.h"

namespace trell::MEDReader {
namespace {

bool eightChannels(const Med& med) { return med.flags & 0x40; }
bool bpmMode(const Med& med) { return med.flags2 & 0x20; }

bool usable(const Med& med, int position) {
    const int block = med.sequence[position].block;
    return block >= 0 && block < std::ssize(med.blocks) && med.blocks[block].ok;
}

class Walk {
public:
    explicit Walk(const Med& med)
        : med_(med), lpb_(linesPerBeat(med)), tempo_(std::max(med.deftempo, 1)), ticks_(firstTicks(med)) {
        // The list is never empty from here on, so noteTempo can read its back and shapeSong its
        // front.
        timeline_.tempo.push_back({0, lineBPM(med, tempo_, ticks_)});
    }

    // Can be called once per Walk, as it moves the timeline out.
    Tracker::Timeline run() {
        int position = 0;
        int startRow = 0;
        while (!stopped_ && position >= 0 && position < std::ssize(med_.sequence) && !med_.sequence[position].stop) {
            // A song that jumps back would play for ever; entering the same position at the same
            // row a second time ends it. A different start row counts as a new place.
            if (!visited_.insert({position, startRow}).second) break;
            // Positions whose block is missing or bad are passed over up to the next usable one. A
            // stop or an already visited position on the way ends the song.
            if (!usable(med_, position)) {
                std::optional<int> found;
                for (int next = position; next < std::ssize(med_.sequence); ++next) {
                    if (med_.sequence[next].stop) break;
                    // The position found is played in this same pass, without going through the
                    // check above, so it is marked as visited here.
                    if (next != position && !visited_.insert({next, 0}).second) break;
                    if (usable(med_, next)) {
                        found = next;
                        break;
                    }
                }
                if (!found) break;
                position = *found;
                startRow = 0;
            }
            std::tie(position, startRow) = playBlock(position, startRow);
            if (lines_ >= mostLines) break;
        }
        // A tempo change at the very end would govern no line. The first entry stays in any case.
        while (timeline_.tempo.size() > 1 && timeline_.tempo.back().beat >= beat_ - Tracker::beatTolerance)
            timeline_.tempo.pop_back();
        timeline_.end = beat_;
        return std::move(timeline_);
    }

private:
    // What a row's commands ask of the walk beyond speed and tempo, which they set as they go.
    struct RowEffects {
        std::optional<std::pair<int, int>> leave;  // the position and row to go on at
        std::optional<int> loopBack;               // the row to play again
        int delay = 0;                             // lines the row is held for
    };

    // Where a pattern loop starts and how many more times it plays.
    struct Loop {
        int start = 0;
        int count = 0;
    };

    static bool stopsSong(const std::vector<std::array<int, 3>>& cmds) {
        return std::ranges::any_of(cmds,
                                   [](const std::array<int, 3>& cmd) { return cmd[1] == 0x0F && cmd[2] == 0xFE; });
    }

    // Commands take effect in track order, so when several ask to leave the block, the last one
    // wins. Tempo and ticks outside their ranges are ignored and the old values stay.
    RowEffects rowEffects(const std::vector<std::array<int, 3>>& cmds, int position, int row, Loop& loop) {
        RowEffects effects;
        for (const auto& [track, command, argument] : cmds) {
            if (command == 0x09 && argument >= 1 && argument <= 32) ticks_ = argument;
            if (command == 0x0B) effects.leave = std::pair{argument, 0};
            if (command == 0x0F && argument >= 1 && argument <= 240) tempo_ = argument;
            if (command == 0x0F && argument == 0) effects.leave = std::pair{position + 1, 0};
            if (command == 0x16) {
                // Argument 0 marks the start of the loop; without a mark it is row 0. Argument 2
                // plays the passage three times: the first arrival sets the count to 2 and goes
                // back, the second lowers it to 1 and goes back, and the third reaches 0 and goes
                // on.
                if (argument == 0) {
                    loop.start = row;
                } else if (!effects.loopBack) {
                    if (loop.count == 0) {
                        loop.count = argument;
                        effects.loopBack = loop.start;
                    } else if (--loop.count > 0) {
                        effects.loopBack = loop.start;
                    }
                }
            }
            if (command == 0x1D) effects.leave = std::pair{position + 1, argument};
            if (command == 0x1E) effects.delay = argument;
        }
        return effects;
    }

    // A tempo change at the current beat replaces one already there.
    void noteTempo() {
        const double bpm = lineBPM(med_, tempo_, ticks_);
        if (bpm == timeline_.tempo.back().bpm) return;
        if (Tracker::sameBeat(timeline_.tempo.back().beat, beat_)) {
            timeline_.tempo.back().bpm = bpm;
        } else {
            timeline_.tempo.push_back({beat_, bpm});
        }
    }

    // Plays one block from startRow and returns the position and row to go on at. Unless a command
    // says otherwise, that is the entry's own jump or the next position, at row 0.
    std::pair<int, int> playBlock(int position, int startRow) {
        const SeqE& entry = med_.sequence[position];
        const Block& block = med_.blocks[entry.block];
        Tracker::Slot slot{.seq = position,
                           .pattern = entry.block,
                           .start = beat_,
                           .end = beat_,
                           .lines = {},
                           .muted = {},
                           .section = entry.section};
        Loop loop;
        std::pair<int, int> next{entry.jump.value_or(position + 1), 0};
        // A start row beyond the block becomes its last row.
        for (int row = std::min(startRow, block.rows - 1); row < block.rows;) {
            const std::vector<std::array<int, 3>> cmds = cmdsOf(block, row);
            // Checked before anything else in the row, so the stopping row takes no time and its
            // other commands do nothing.
            if (stopsSong(cmds)) {
                stopped_ = true;
                break;
            }
            const RowEffects effects = rowEffects(cmds, position, row, loop);
            noteTempo();
            const double len = 1.0 / lpb_;
            // A delay of 3 at 4 lines per beat holds the row for 4 * 0.25 = 1 beat, yet it counts
            // as one line towards mostLines.
            slot.lines.push_back({row, beat_, len, (effects.delay + 1) * len, lpb_, std::clamp(ticks_, 1, 32)});
            beat_ += (effects.delay + 1) * len;
            ++lines_;
            // Leaving takes precedence over a loop in the same row.
            if (effects.leave) {
                next = *effects.leave;
                break;
            }
            row = effects.loopBack.value_or(row + 1);
            if (lines_ >= mostLines) break;
        }
        if (!slot.lines.empty()) {
            slot.end = beat_;
            timeline_.slots.push_back(std::move(slot));
        }
        return next;
    }

    const Med& med_;
    int lpb_;
    int tempo_;
    int ticks_;
    Tracker::Timeline timeline_;
    double beat_ = 0;
    int64_t lines_ = 0;
    std::set<std::pair<int, int>> visited_;
    bool stopped_ = false;
};

}  // namespace

int linesPerBeat(const Med& med) {
    if (eightChannels(med)) return 4;
    // The low five bits hold the lines per beat less one, giving 1 to 32.
    return bpmMode(med) ? (med.flags2 & 0x1F) + 1 : 4;
}

// Outside BPM mode, finds the seconds one tick lasts and turns a beat of t * linesPerBeat ticks
// into a BPM.
double lineBPM(const Med& med, int tempo, int ticks) {
    static constexpr int oldTempos[] = {179, 164, 152, 141, 131, 123, 116, 110, 104, 99};
    const int t = std::clamp(ticks, 1, 32);
    const int T = std::max(tempo, 1);
    double seconds = 0;
    if (eightChannels(med)) {
        // At 6 ticks and 4 lines per beat the table value is the BPM itself: 60 / (2.5 / 179 * 24)
        // = 179. Tempos above 10 use the last entry.
        seconds = 2.5 / oldTempos[std::min(T, 10) - 1];
    } else if (bpmMode(med)) {
        // The BPM equals the tempo at 6 ticks, and 3 ticks double it. Tempos below 7 share one
        // fixed tick length.
        if (tempo >= 7) return tempo * 6.0 / t;
        seconds = 0.02242152466367713;
    } else {
        // Tempo 33 gives ticks of 0.02 s, so 6 ticks and 4 lines make 125 BPM. Up to 10 the scale
        // runs the other way: a higher number is slower.
        seconds = tempo > 10 ? 0.66 / std::min(tempo, 240) : T * 0.003406736523091283;
    }
    return 60 / (seconds * t * linesPerBeat(med));
}

std::vector<std::array<int, 3>> cmdsOf(const Block& block, int row) {
    std::vector<std::array<int, 3>> cmds;
    if (row < 0 || row >= std::ssize(block.cells)) return cmds;
    for (int track = 0; track < std::ssize(block.cells[row]); ++track) {
        for (const auto& [command, argument] : block.cells[row][track].cmds) {
            // Command 0 with a non-zero argument is a real command and is kept.
            if (command != 0 || argument != 0) cmds.push_back({track, command, argument});
        }
    }
    return cmds;
}

int firstTicks(const Med& med) { return med.tempo2 == 0 ? 6 : std::clamp(med.tempo2, 1, 32); }

Tracker::Timeline timeline(const Med& med) { return Walk(med).run(); }

}  // namespace trell::MEDReader

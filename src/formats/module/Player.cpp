/*
 * Walks the order list and turns each visit to a pattern into a timeline slot with its rendered
 * lines. A row is handled in a fixed order: the row commands of all channels are gathered, the
 * cells are rendered, tempo slides are laid out, and then the clock moves on. Channel state
 * carries over between rows and slots, so rows must be played in song order. Positions are beats
 * of 24 ticks, which leaves tempo changes as separate points on the timeline. Playing ends at a
 * stop command, an order that ends the song, a repeated start or a limit.
 */
#include "formats/module/Player.h"

#include <algorithm>
#include <set>

#include "base/Limits.h"

namespace trell::TrackerSong {
namespace {

constexpr double ticksPerBeat = 24;

// What the row commands of one row ask for.
struct RowOrders {
    bool stop = false;
    std::optional<int> jump;
    std::optional<int> breakRow;
    std::optional<int> loopBack;
    int delay = 0;
    std::optional<int> tempoSlide;  // per tick after the first, in bpm: below 0 slows down
};

// Good for one run: `play` moves the result out. The module is held by reference and must outlive
// the player.
class RowPlayer {
public:
    explicit RowPlayer(const Module& module)
        : module_(module), n_(std::min(module.channels, mostChannels)), speed_(std::max(module.speed, 1)) {
        for (int k = 0; k < n_; ++k) {
            Chan chan;
            chan.pan = k < std::ssize(module.chanPan) ? module.chanPan[k] : centrePan;
            played_.channels.push_back(std::move(chan));
        }
        played_.timeline.tempo.push_back({0, static_cast<double>(std::max(module.tempo, 1))});
    }

    Played play() {
        while (!stopped_) orderStep();
        played_.timeline.end = beat_;
        return std::move(played_);
    }

private:
    const Pat& patternAt(int index) const {
        static const Pat empty;
        // An order naming a pattern that the module lacks plays as a default one, 64 empty rows.
        return index >= 0 && index < std::ssize(module_.patterns) ? module_.patterns[index] : empty;
    }

    void orderStep() {
        if (rows_ >= mostRows) {
            played_.tally.count(-1, "cut", rows_);
            stopped_ = true;
            return;
        }
        if (ticks_ >= Limits::moduleTicks) {
            played_.tally.count(-1, "ticks", ticks_);
            stopped_ = true;
            return;
        }
        const std::vector<int>& orders = module_.orders;
        while (position_ < std::ssize(orders) && orders[position_] == -1) ++position_;
        // Coming back to the same order at the same start row counts as the song repeating, and
        // ends it. The row is part of the key because a break may enter the same order elsewhere.
        if (position_ >= std::ssize(orders) || orders[position_] < -1 ||
            !visited_.insert({position_, startRow_}).second) {
            stopped_ = true;
            return;
        }
        played_.reached.insert(position_);
        const Pat& pat = patternAt(orders[position_]);
        const int rowCount = std::max(pat.rows, 1);
        // Without this reset a loop could go back to a row marked in an earlier pattern.
        for (Chan& chan : played_.channels) chan.loopRow = chan.loopN = 0;
        Tracker::Slot slot{
            .seq = 0, .pattern = 0, .start = beat_, .end = beat_, .lines = {}, .muted = {}, .section = {}};
        LineMap lines;

        int row = std::min(startRow_, rowCount - 1);
        int nextStart = 0;
        std::optional<int> jump;
        for (bool slotEnds = false; !slotEnds;) {
            // Has to come before the cells: a speed set in the last channel also counts for the
            // notes of the first, and for the length of this row.
            const RowOrders commands = rowPass(pat, row);
            if (commands.stop) {
                stopped_ = true;
                break;
            }
            cellPass(pat, row, std::ssize(slot.lines), lines);
            if (commands.tempoSlide) slideTempo(*commands.tempoSlide, commands.delay);
            const double len = speed_ / ticksPerBeat;
            // At speed 6 a row lasts 6 / 24 = 0.25 beat; a delay of 2 stretches it to 0.75 beat,
            // or 18 ticks.
            const double adv = len * (1 + commands.delay);
            slot.lines.push_back({static_cast<int>(slot.lines.size()), beat_, len, adv, 4, speed_});
            beat_ += adv;
            ++rows_;
            ticks_ += int64_t{speed_} * (1 + commands.delay);
            if (commands.jump || commands.breakRow) {
                jump = commands.jump;
                nextStart = commands.breakRow.value_or(0);
                slotEnds = true;
            } else {
                row = commands.loopBack.value_or(row + 1);
                slotEnds = row >= rowCount;
            }
            // Ends the slot early but keeps what was played; the next `orderStep` tallies the
            // limit and stops.
            if (rows_ >= mostRows || ticks_ >= Limits::moduleTicks) slotEnds = true;
        }
        closeSlot(std::move(slot), std::move(lines), jump, nextStart);
    }

    RowOrders rowPass(const Pat& pat, int row) {
        RowOrders orders;
        for (int k = 0; k < n_; ++k) {
            const auto cell = pat.cells.find(Pat::keyOf(row, k));
            if (cell == pat.cells.end()) continue;
            for (const Cmd& cmd : cell->second.cmds) {
                if (cmd.kind == "speed") {
                    if (cmd.v == 0) {
                        orders.stop = true;
                    } else {
                        speed_ = cmd.v;
                    }
                } else if (cmd.kind == "tempo" && cmd.v >= 32) {
                    setTempo(cmd.v, beat_);
                } else if (cmd.kind == "tslide") {
                    orders.tempoSlide = tempoSlide(played_.channels[k], cmd.v);
                } else if (cmd.kind == "jump") {
                    orders.jump = cmd.v;
                } else if (cmd.kind == "break") {
                    orders.breakRow = cmd.v;
                } else if (cmd.kind == "pdelay") {
                    // The first delay other than 0 wins, while for speed, tempo, jump and break
                    // the last channel to give one decides.
                    if (orders.delay == 0) orders.delay = cmd.v;
                } else if (cmd.kind == "loop") {
                    loop(played_.channels[k], cmd.v, row, orders);
                }
            }
        }
        return orders;
    }

    void setTempo(int bpm, double beat) {
        std::vector<TempoPoint>& tempo = played_.timeline.tempo;
        // Beats are sums of fractions, so a point within 1e-9 counts as the same place and takes
        // the new tempo. This relies on calls coming in rising beats.
        if (std::abs(tempo.back().beat - beat) < 1e-9) {
            tempo.back().bpm = bpm;
        } else if (tempo.back().bpm != bpm) {
            tempo.push_back({beat, static_cast<double>(bpm)});
        }
    }

    // T0x slows down by x on every tick but the first of the row, T1x speeds up; T00 repeats the channel's last.
    static int tempoSlide(Chan& chan, int v) {
        int& last = chan.mem["T"];
        if (v == 0) v = last;
        last = v;
        return v >> 4 == 0 ? -(v & 0x0F) : v & 0x0F;
    }

    void slideTempo(int perTick, int delay) {
        constexpr int slowest = 32, fastest = 255;
        // The last point already includes a tempo set on this row. From 125 bpm at speed 6, a
        // slide of -3 gives 122, 119, 116, 113 and 110 on ticks 1 to 5; each delayed repeat goes
        // on from there, again leaving out its first tick.
        int bpm = static_cast<int>(played_.timeline.tempo.back().bpm);
        for (int repeat = 0; repeat <= delay; ++repeat) {
            for (int tick = 1; tick < speed_; ++tick) {
                bpm = std::clamp(bpm + perTick, slowest, fastest);
                setTempo(bpm, beat_ + (repeat * speed_ + tick) / ticksPerBeat);
            }
        }
    }

    static void loop(Chan& chan, int v, int row, RowOrders& orders) {
        // A value of 0 marks the row to return to. With a value of 2, the first pass sets `loopN`
        // to 2 and goes back, the second lowers it to 1 and goes back, and the third lowers it to
        // 0 and goes on, so the rows play three times.
        if (v == 0) {
            chan.loopRow = row;
        } else if (chan.loopN == 0) {
            chan.loopN = v;
            orders.loopBack = chan.loopRow;
        } else if (--chan.loopN >= 1) {
            orders.loopBack = chan.loopRow;
        }
    }

    void cellPass(const Pat& pat, int row, int line, LineMap& lines) {
        for (int k = 0; k < n_; ++k) {
            const auto cell = pat.cells.find(Pat::keyOf(row, k));
            if (cell == pat.cells.end()) continue;
            std::optional<Tracker::Line> rendered =
                cellLine(module_, played_.channels[k], cell->second, speed_, k, played_.tally);
            if (rendered) lines[line][k] = std::move(*rendered);
        }
    }

    void closeSlot(Tracker::Slot slot, LineMap lines, std::optional<int> jump, int nextStart) {
        // Slots and lines are pushed together so that one index finds both. A slot stopped on its
        // first row has no lines and is left out.
        if (!slot.lines.empty()) {
            const int index = std::ssize(played_.timeline.slots);
            slot.seq = slot.pattern = index;
            slot.end = beat_;
            played_.timeline.slots.push_back(std::move(slot));
            played_.lines.push_back(std::move(lines));
        }
        position_ = jump.value_or(position_ + 1);
        startRow_ = nextStart;
        if (position_ < std::ssize(module_.orders) && module_.orders[position_] >= 0) {
            const Pat& next = patternAt(module_.orders[position_]);
            // A break to a row that the next pattern lacks starts it at the top.
            if (startRow_ >= next.rows) startRow_ = 0;
        }
    }

    const Module& module_;
    int n_;
    int speed_;
    Played played_;
    double beat_ = 0;
    int position_ = 0;
    int startRow_ = 0;
    int64_t rows_ = 0;
    int64_t ticks_ = 0;
    std::set<std::pair<int, int>> visited_;
    bool stopped_ = false;
};

}  // namespace

Played play(const Module& module) { return RowPlayer(module).play(); }

}  // namespace trell::TrackerSong

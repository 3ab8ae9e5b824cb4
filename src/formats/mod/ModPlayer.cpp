/*
 * Plays a module through without sound and writes down its notes and its timeline in beats.
 * Sequencer walks the order positions row by row, settles speed, tempo and row delay for the whole
 * row, and then hands each cell to a ChannelRow that lives for that row only. What must outlast
 * the row is kept in the channel's Chan, and the notes go into one list shared by the channels. A
 * ChannelRow answers with a Flow when its cell asks for a jump; Sequencer gathers these and picks
 * the next row once all channels have played.
 */
#include "formats/mod/ModPlayer.h"

#include <fmt/core.h>

#include <cmath>
#include <set>

#include "base/Numbers.h"

namespace trell::ModReader {
namespace {

// These bounds hold for slides only; a period given by a cell is taken as it is.
constexpr int lowestPeriod = 113;
constexpr int highestPeriod = 856;
constexpr int fullVolume = 64;

// One channel's playing state, kept across rows and order positions.
struct Chan {
    int inst = 0;  // the last sample number given
    int per = 0;
    int p0 = 0;  // where the sounding note started
    int vol = fullVolume;
    // An index, as the list of notes may move while it grows. It stays set after the note is cut,
    // so users also ask whether the note is open.
    std::optional<size_t> n;  // the sounding note
    int target = 0;
    int pspeed = 0;
    int vspd = 0, vdep = 0, vpos = 0, vwave = 0;
    int tspd = 0, tdep = 0, tpos = 0, twave = 0;
    int loopRow = 0;
    int loopN = 0;
    // The bend, in semitones, and below it the level last written to the note, so that only
    // changes are recorded.
    double off = 0;
    double lvl = -1;
};

// What a cell asks of the sequencer: an order position for 'B', a row of the next position for
// 'D', a row of this pattern for 'L'.
struct Flow {
    char kind;  // 'B', 'D' or 'L'
    int value;
};

// Gives the size of the swing, 0 to 255, for a position of 0 to 255; the caller adds it in the
// first half of the cycle and subtracts it in the second. Four positions share one step: on the
// ramp, 4 gives 8 and 132 gives 247. The wave's bit 4 plays no part here: it keeps the position
// when a note starts.
int waveValue(int wave, int position) {
    static constexpr int sine[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212, 224, 235, 244, 250, 253,
                                     255, 253, 250, 244, 235, 224, 212, 197, 180, 161, 141, 120, 97,  74,  49,  24};
    const int i = (position / 4) % 32;
    switch (wave & 3) {
        case 0: return sine[i];
        case 1: return position > 127 ? 255 - i * 8 : i * 8;
        default: return 255;
    }
}

// The row of one channel: what it asks of the sequencer, and what it does to its notes tick by tick.
class ChannelRow {
public:
    struct Timing {
        double t0;
        double t1;
        double tick;
        int ticks;
        int row;
        int played;  // rows so far, this one included
    };

    ChannelRow(const Module& module, Tracker::Record& rec, Chan& chan, int channel, const ModCell& cell,
               Tracker::PlayedNotes& notes, Extra& extra)
        : module_(module),
          rec_(rec),
          chan_(chan),
          channel_(channel),
          cell_(cell),
          notes_(notes),
          extra_(extra),
          x_(cell.par >> 4),
          y_(cell.par & 15) {}

    std::optional<Flow> run(const Timing& timing) {
        // Kept before rowStart, which reads it, and the ticks follow because they rely on the
        // delay and trigger that rowStart decides.
        timing_ = timing;
        const std::optional<Flow> flow = rowStart();
        for (int k = 0; k < timing.ticks; ++k) tick(k);
        return flow;
    }

private:
    bool isE(int sub) const { return cell_.fx == 14 && x_ == sub; }
    Tracker::PlayedNote* sounding() { return chan_.n ? &notes_[*chan_.n] : nullptr; }
    bool hasSample(int number) const { return number >= 1 && number <= std::ssize(module_.samples); }

    std::optional<Flow> rowStart() {
        if (cell_.smp > 0) {
            chan_.inst = cell_.smp;
            // A sample number resets the volume even without a note. A number that the module
            // lacks is still remembered, but leaves the volume alone.
            if (hasSample(cell_.smp)) chan_.vol = module_.samples[cell_.smp - 1].volume;
        }
        std::optional<Flow> flow;
        if (cell_.fx == 11) flow = Flow{'B', cell_.par};
        // The two hex digits are read as a decimal number: 0x32 means row 32. Anything from 64 up
        // means row 0.
        if (cell_.fx == 13) flow = Flow{'D', x_ * 10 + y_ >= 64 ? 0 : x_ * 10 + y_};
        // loopN counts the jumps still due. With E62 the first pass sets it to 2 and jumps, the
        // second lowers it to 1 and jumps, and the third reaches 0 and goes on, so the rows play
        // three times.
        if (isE(6)) {
            if (y_ == 0) {
                chan_.loopRow = timing_.row;
            } else if (chan_.loopN == 0) {
                chan_.loopN = y_;
                flow = Flow{'L', chan_.loopRow};
            } else if (--chan_.loopN > 0) {
                flow = Flow{'L', chan_.loopRow};
            }
        }
        // With a glide, the cell's period is a target and starts no note. The glide is noted only
        // on an open note of the same sample, as chan_.inst counts from 1 and note->inst from 0.
        const bool porta = cell_.fx == 3 || cell_.fx == 5;
        if (porta && cell_.per > 0) {
            chan_.target = cell_.per;
            Tracker::PlayedNote* note = sounding();
            if (note && note->isOpen() && chan_.inst > 0 && note->inst == chan_.inst - 1)
                note->glides.push_back({timing_.t0, periodKey(cell_.per)});
        }
        // A zero parameter keeps the value given earlier; for vibrato and tremolo this holds for
        // speed and depth separately.
        if (cell_.fx == 3 && cell_.par > 0) chan_.pspeed = cell_.par;
        if (cell_.fx == 4) {
            if (x_ > 0) chan_.vspd = x_;
            if (y_ > 0) chan_.vdep = y_;
        }
        if (cell_.fx == 7) {
            if (x_ > 0) chan_.tspd = x_;
            if (y_ > 0) chan_.tdep = y_;
        }
        if (isE(4)) chan_.vwave = y_;
        if (isE(7)) chan_.twave = y_;
        countLost();
        delay_ = isE(13) ? y_ : 0;
        // A delay as long as the row or longer drops the note: at speed 6, ED6 starts nothing.
        triggered_ = cell_.per > 0 && !porta && delay_ < timing_.ticks;
        Tracker::PlayedNote* note = sounding();
        // These belong to the note held from an earlier row. When this row starts a note of its
        // own, startNote adds them to that one instead.
        if (!triggered_ && note) {
            if (cell_.fx == 0 && cell_.par != 0) note->arps.push_back(arpeggio());
            if (isE(9) && y_ > 0) note->retrig.push_back(retrigger(false));
        }
        return flow;
    }

    // Commands that are not carried over to the notes are counted by channel and label.
    void countLost() {
        const char* label = nullptr;
        if (cell_.fx == 9) label = "sample offsets (9xx)";
        if (cell_.fx == 8) label = "panning (8xx)";
        if (isE(0)) label = "filter switches (E0x)";
        if (isE(3)) label = "glissando (E3x)";
        if (isE(5)) label = "finetune changes (E5x)";
        if (isE(8)) label = "panning / sync (E8x)";
        if (isE(15)) label = "invert loop (EFx)";
        if (label) rec_.inc(Tracker::keyOf(Tracker::Case::command, channel_, label));
    }

    Tracker::ArpeggioLine arpeggio() const { return {timing_.played, timing_.t0, timing_.t1, cell_.par, timing_.tick}; }
    Tracker::Retrigger retrigger(bool onLine) const { return {timing_.t0, timing_.t1, timing_.tick, y_, 0, onLine}; }

    void startNote(double beat) {
        if (Tracker::PlayedNote* note = sounding()) note->stopAt(beat);
        // Forgotten before the checks below, so that when the new note cannot start, the later
        // ticks do not change the old one.
        chan_.n.reset();
        if (chan_.inst == 0) return;
        const int key = periodKey(cell_.per);
        if (!hasSample(chan_.inst) || module_.samples[chan_.inst - 1].length < 2 ||
            module_.samples[chan_.inst - 1].data.empty()) {
            ++extra_.empty[channel_];
            return;
        }
        if (key < 0 || key > 127) {
            ++extra_.outOfRange;
            return;
        }
        Tracker::PlayedNote note{
            .start = beat, .key = key, .inst = chan_.inst - 1, .level = chan_.vol / 64.0, .track = channel_};
        if (cell_.fx == 0 && cell_.par != 0) note.arps.push_back(arpeggio());
        if (isE(9) && y_ > 0) note.retrig.push_back(retrigger(true));
        notes_.push_back(std::move(note));
        chan_.n = notes_.size() - 1;
        // Both are set to the cell's period, so the note begins with no bend, and later offsets
        // are measured from p0.
        chan_.per = chan_.p0 = cell_.per;
        chan_.target = 0;
        chan_.off = 0;
        chan_.lvl = chan_.vol / 64.0;
        if (!(chan_.vwave & 4)) chan_.vpos = 0;
        if (!(chan_.twave & 4)) chan_.tpos = 0;
    }

    // A note due on this tick starts first, so that the commands below act on it. Tick 0 takes the
    // settings and fine steps, the later ticks take the slides, so at speed 6 A01 lowers the
    // volume by 5. A row delay lengthens the row rather than repeating it, so tick 0 comes once.
    void tick(int k) {
        const double beat = timing_.t0 + k * timing_.tick;
        if (triggered_ && k == delay_) startNote(beat);
        int period = chan_.per;
        int volume = chan_.vol;
        bool cut = false;
        if (k == 0) {
            if (cell_.fx == 12) chan_.vol = std::min(cell_.par, fullVolume);
            if (isE(12) && y_ == 0) cut = true;
            if (isE(11)) chan_.vol = std::max(chan_.vol - y_, 0);
            if (isE(10)) chan_.vol = std::min(chan_.vol + y_, fullVolume);
            if (isE(1) && chan_.per > 0) chan_.per = std::max(chan_.per - y_, lowestPeriod);
            if (isE(2) && chan_.per > 0) chan_.per = std::min(chan_.per + y_, highestPeriod);
            period = chan_.per;
            volume = chan_.vol;
        } else {
            if (isE(12) && y_ == k) cut = true;
            later(period, volume);
        }
        if (cut) {
            if (Tracker::PlayedNote* note = sounding(); note && note->isOpen()) {
                // The volume stays 0 for the channel, so a later note is silent until a sample
                // number or a volume command raises it.
                chan_.vol = volume = 0;
                note->stopAt(beat);
            }
        }
        update(beat, period, volume);
    }

    // Slides change the channel's own period and volume. Vibrato and tremolo change only the two
    // values handed back, so the note returns to its true pitch and level once they end.
    void later(int& period, int& volume) {
        const int fx = cell_.fx;
        if (fx == 1 && cell_.par > 0 && chan_.per > 0) chan_.per = std::max(chan_.per - cell_.par, lowestPeriod);
        if (fx == 2 && cell_.par > 0 && chan_.per > 0) chan_.per = std::min(chan_.per + cell_.par, highestPeriod);
        if ((fx == 3 || fx == 5) && chan_.target > 0 && chan_.per > 0) {
            // Stops at the target instead of passing it: from 428 towards 400 at a speed of 20, it
            // goes to 408 and then 400.
            chan_.per = chan_.per < chan_.target ? std::min(chan_.per + chan_.pspeed, chan_.target)
                                                 : std::max(chan_.per - chan_.pspeed, chan_.target);
        }
        // The upward digit wins when both are given; when both are 0, the volume stays.
        if (fx == 5 || fx == 6 || fx == 10)
            chan_.vol = x_ > 0 ? std::min(chan_.vol + x_, fullVolume) : std::max(chan_.vol - y_, 0);
        period = chan_.per;
        volume = chan_.vol;
        if ((fx == 4 || fx == 6) && chan_.per > 0) {
            // At depth 4 the peak is 255 * 4 / 128, so 7 periods in whole numbers. A speed of 8
            // moves the position by 32 a tick, a full cycle in 8 ticks.
            const int swing = waveValue(chan_.vwave, chan_.vpos) * chan_.vdep / 128;
            period = chan_.vpos > 127 ? chan_.per - swing : chan_.per + swing;
            chan_.vpos = (chan_.vpos + 4 * chan_.vspd) % 256;
        }
        if (fx == 7) {
            // Divided by 64, this swings twice as far as vibrato at the same depth, hence the
            // clamp to the range of volumes.
            const int swing = waveValue(chan_.twave, chan_.tpos) * chan_.tdep / 64;
            volume = std::clamp(chan_.tpos > 127 ? chan_.vol - swing : chan_.vol + swing, 0, fullVolume);
            chan_.tpos = (chan_.tpos + 4 * chan_.tspd) % 256;
        }
    }

    void update(double beat, int period, int volume) {
        Tracker::PlayedNote* note = sounding();
        if (!note || !note->isOpen() || note->start > beat + Tracker::beatTolerance) return;
        if (period >= 1 && chan_.p0 != 0) {
            // A smaller period is a higher pitch: from 428 down to 404 is a bend of about +1
            // semitone. The test above keeps a period of 0 or less out of the division and the
            // logarithm.
            const double offset = 12 * std::log2(static_cast<double>(chan_.p0) / period);
            if (std::abs(offset - chan_.off) > Tracker::beatTolerance) {
                Tracker::putStep(note->bends, beat, offset);
                chan_.off = offset;
            }
        }
        const double level = volume / 64.0;
        if (level != chan_.lvl) {
            // A change at the very start replaces the starting level: a note with C20 begins at
            // 0.5 and has no step.
            if (Tracker::sameBeat(note->start, beat)) {
                note->level = level;
            } else {
                Tracker::putStep(note->levels, beat, level);
            }
            chan_.lvl = level;
        }
    }

    const Module& module_;
    Tracker::Record& rec_;
    Chan& chan_;
    int channel_;
    const ModCell& cell_;
    Tracker::PlayedNotes& notes_;
    Extra& extra_;
    int x_;
    int y_;
    Timing timing_{};
    int delay_ = 0;
    bool triggered_ = false;
};

class Sequencer {
public:
    Sequencer(const Module& module, Tracker::Record& rec, Extra& extra)
        : module_(module), rec_(rec), extra_(extra), channels_(module.channels) {
        // The lines per beat are fixed for the whole song by its first row; later changes of speed
        // show up as changes of tempo.
        facts_.lpb = firstSpeed(module) < 4 ? 8 : 4;
        tempo_ = startTempo(module);
    }

    Playback play() {
        int position = 0;
        int entryRow = 0;
        // Entering a position at a row where it was entered before means that the song repeats, so
        // the walk ends there. Pattern loops stay inside playPosition and do not count as entries.
        std::set<std::pair<int, int>> entered;
        while (!ended_ && position < std::ssize(module_.orders)) {
            if (!entered.insert({position, entryRow}).second) {
                facts_.ending = fmt::format("jumps back to order position {} (row {})", position, entryRow);
                break;
            }
            const double start = beat_;
            facts_.reached.insert(position);
            std::tie(position, entryRow) = playPosition(position, entryRow);
            // position already holds the next one here, so the slot takes its pattern from
            // slotOrder_, which playPosition set.
            timeline_.slots.push_back({.seq = static_cast<int>(timeline_.slots.size()),
                                       .pattern = module_.orders[slotOrder_],
                                       .start = start,
                                       .end = beat_,
                                       .lines = {},
                                       .muted = {},
                                       .section = {}});
        }
        finishNotes();
        return {std::move(notes_), std::move(timeline_), facts_};
    }

private:
    // Plays one order position from its entry row, and says where to go on.
    std::pair<int, int> playPosition(int position, int row) {
        slotOrder_ = position;
        const int number = module_.orders[position];
        static const ModPattern* const none = nullptr;
        const ModPattern* pattern = number < std::ssize(module_.patterns) ? &module_.patterns[number] : none;
        while (true) {
            if (rows_ >= mostRows) return stop(fmt::format("stopped after {} rows", rows_), position);
            // An order that names a pattern the module lacks plays as empty rows, so its time
            // still passes.
            const ModRow empty(module_.channels);
            const ModRow& cells = pattern ? (*pattern)[row] : empty;
            int delay = 0;
            bool delaySet = false;
            bool stopHere = false;
            const double tempoBefore = tempo_;
            // The whole row is read before any channel plays, as speed, tempo and delay hold for
            // all of them. The first row delay counts, but the last speed and the last tempo.
            for (const ModCell& cell : cells) {
                if (cell.fx == 14 && (cell.par >> 4) == 14 && !delaySet) {
                    delay = cell.par & 15;
                    delaySet = true;
                }
                if (cell.fx == 15) {
                    if (cell.par == 0) {
                        stopHere = true;
                    } else if (cell.par <= 31) {
                        speed_ = cell.par;
                    } else {
                        tempo_ = cell.par;
                    }
                }
            }
            const int ticks = speed_ * (1 + delay);
            // Ticks times channels measure the work, so long rows use up the limit sooner. It is
            // tested before the row plays, so the total does not pass mostTickWork.
            if (work_ + int64_t{ticks} * module_.channels >= mostTickWork + 1)
                return stop(fmt::format("stopped after {} rows", rows_), position);
            work_ += int64_t{ticks} * module_.channels;
            ++rows_;
            if (stopHere) {
                facts_.stopOrder = position;
                facts_.stopRow = row;
                facts_.openEnd = false;
            }
            // A row with F00 is still played in full, and the song ends after it.
            playRow(cells, row, ticks, delay, tempoBefore);
            if (stopHere) {
                ended_ = true;
                return {position, 0};
            }
            // A loop goes before any other jump in the same row. A row jump alone leads to the
            // next position, an order jump alone to row 0, and the two together to that row of
            // that position.
            if (jumps_.loop) {
                row = *jumps_.loop;
            } else if (jumps_.order || jumps_.row) {
                return {jumps_.order.value_or(position + 1), jumps_.row.value_or(0)};
            } else if (++row >= patternRows) {
                return {position + 1, 0};
            }
        }
    }

    void addTempo(double beat, double tempo) {
        // A tempo is stated for 24 ticks to the beat, but a beat here has speed * lpb ticks. At
        // tempo 125, speed 6 with 4 lines gives 125, and speed 3 with 4 lines gives 250.
        const double bpm = tempo * 24 / (speed_ * facts_.lpb);
        if (timeline_.tempo.empty() || timeline_.tempo.back().bpm != bpm) {
            // Two tempos at the same beat would leave one of no length, so the later one replaces
            // the earlier.
            if (!timeline_.tempo.empty() && Tracker::sameBeat(timeline_.tempo.back().beat, beat)) {
                timeline_.tempo.back().bpm = bpm;
            } else {
                timeline_.tempo.push_back({beat, bpm});
            }
        }
    }

    // A new speed holds from the row's start; a new tempo, as the Amiga's timer is set while the first tick plays,
    // from its second tick.
    void playRow(const ModRow& cells, int row, int ticks, int delay, double tempoBefore) {
        // A row has the same length in beats at any speed: a quarter at 4 lines per beat, or a
        // half with a delay of 1. Only the tick gets shorter or longer.
        const double rowBeats = (1.0 + delay) / facts_.lpb;
        const double tick = rowBeats / ticks;
        addTempo(beat_, tempoBefore);
        if (tempoBefore != tempo_) addTempo(beat_ + tick, tempo_);
        const ChannelRow::Timing timing{beat_, beat_ + rowBeats, tick, ticks, row, static_cast<int>(rows_)};
        jumps_ = {};
        // The channels play in turn, so when several ask for the same kind of jump, the last one
        // wins.
        for (int c = 0; c < module_.channels; ++c) {
            const std::optional<Flow> flow =
                ChannelRow(module_, rec_, channels_[c], c, cells[c], notes_, extra_).run(timing);
            if (!flow) continue;
            if (flow->kind == 'B') jumps_.order = flow->value;
            if (flow->kind == 'D') jumps_.row = flow->value;
            if (flow->kind == 'L') jumps_.loop = flow->value;
        }
        beat_ += rowBeats;
    }

    // Returns a place to go only because play expects one; ended_ keeps it from being used, though
    // the slot just played is still recorded.
    std::pair<int, int> stop(std::string ending, int position) {
        facts_.ending = std::move(ending);
        ended_ = true;
        return {position, 0};
    }

    void finishNotes() {
        for (Tracker::PlayedNote& note : notes_) {
            note.stopAt(beat_);
            // The inner maximum keeps the upper bound from falling below the lower one, which
            // std::clamp does not allow.
            note.end = std::clamp(note.end, note.start, std::max(note.start, beat_));
        }
        // Without a single row played no tempo was added, and this gives the timeline one all the
        // same.
        if (timeline_.tempo.empty()) timeline_.tempo.push_back({0, tempo_ * 24 / (speed_ * facts_.lpb)});
        timeline_.end = beat_;
    }

    struct Jumps {
        std::optional<int> order;
        std::optional<int> row;
        std::optional<int> loop;
    };

    const Module& module_;
    Tracker::Record& rec_;
    Extra& extra_;
    std::vector<Chan> channels_;
    Tracker::PlayedNotes notes_;
    Tracker::Timeline timeline_;
    Facts facts_;
    Jumps jumps_;
    double beat_ = 0;
    int speed_ = 6;
    double tempo_ = 125;
    int64_t rows_ = 0;
    int64_t work_ = 0;
    int slotOrder_ = 0;
    bool ended_ = false;
};

}  // namespace

Playback play(const Module& module, Tracker::Record& rec, Extra& extra) { return Sequencer(module, rec, extra).play(); }

// Looks only at the first row of the first order, where the last speed command wins, and falls
// back to 6.
int firstSpeed(const Module& module) {
    if (module.orders.empty() || module.orders[0] >= std::ssize(module.patterns)) return 6;
    int speed = 6;
    for (const ModCell& cell : module.patterns[module.orders[0]][0]) {
        if (cell.fx == 15 && cell.par >= 1 && cell.par <= 31) speed = cell.par;
    }
    return speed;
}

// Half the period is an octave up: 856 gives key 48, 428 gives 60 and 214 gives 72. Periods
// between two keys go to the nearest.
int periodKey(int period) { return clampToInteger<int>(roundHalfUp(12 * std::log2(428.0 / period))) + 60; }

}  // namespace trell::ModReader

/*
 * Turns one cell of a module pattern into a line of note, instrument, volume, panning and effect
 * columns. CellRenderer is built for a single cell: it fills the note column, adds the cell's
 * commands to running totals of volume, pitch and glide, then writes those totals as effect
 * columns. Chan outlives the renderer and carries the sounding key, sample, pitch offset, panning
 * and effect memory from row to row, so a channel's cells have to be rendered in playing order.
 * Pitch measures Amiga slides against that state, and Tally counts what is dropped or
 * approximated.
 */
#include <fmt/core.h>

#include <cmath>

#include "base/Collections.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "formats/module/Player.h"
#include "tracker/model/Notation.h"

namespace trell::TrackerSong {
namespace {

constexpr double amigaClock = 14317456;

std::string hex2(int value) { return fmt::format("{:02X}", value); }
std::string hexDigit(int value) { return fmt::format("{:X}", value); }
// Module volumes run from 0 to 64 and the column from 00 to 80 hex, so 64 gives "80".
std::string volumeText(int volume) { return hex2(std::clamp(volume * 2, 0, 128)); }
// Halves 0 to 256 with rounding up: 128 gives "40", and both 255 and 256 give "80".
std::string panText(int pan) { return hex2(std::clamp((pan + 1) / 2, 0, 128)); }

// Pitch slides, which a linear module counts in 1/64 semitone and an Amiga one in periods.
class Pitch {
public:
    Pitch(const Module& module, Chan& chan) : module_(module), chan_(chan) {}

    // The semitones that `units` period units move the sounding note, without moving it.
    double semitones(double units, bool up) const {
        // Without a sounding sample and key there is no period to measure from, so the slide has
        // no size.
        if (units <= 0 || chan_.smp < 0 || chan_.key < 0) return 0;
        const Smp& smp = module_.samples[chan_.smp];
        // Includes the offset left by earlier slides, because the same number of period units
        // moves a high note further than a low one.
        const double semis = chan_.key - sampleKey + smp.transpose + smp.finetune / 128.0 + chan_.off;
        const double period = amigaClock / (smp.rate * std::exp2(semis / 12));
        // At the shortest period there is nowhere higher to go.
        if (period <= 1) return 0;
        // From period 428, 4 units up lead to 424, and 12 * log2(428 / 424) is about 0.16
        // semitone. The floor of 1 keeps the logarithm finite when the slide is longer than the
        // period.
        const double moved = std::max(up ? period - units : period + units, 1.0);
        return std::abs(12 * std::log2(period / moved));
    }

    // Sixteenths of a semitone.
    double slide(double units, bool up) {
        // A linear slide is equally large at every pitch, so 64 units give 16 sixteenths whatever
        // is sounding.
        if (module_.linear) return units / 4;
        const double size = semitones(units, up);
        // Moves the channel's offset, so the next Amiga slide starts from the pitch this one
        // reached.
        chan_.off += up ? size : -size;
        return 16 * size;
    }

private:
    const Module& module_;
    Chan& chan_;
};

// The memory of effects: a value of 0 takes the last other one of its slot.
int remembered(Chan& chan, const Cmd& cmd) {
    if (cmd.mem.empty()) return cmd.v;
    // The two digits of a vibrato are remembered separately: 0x40 after speed 3 and depth 5 gives
    // 0x45, and that pair becomes the new memory.
    if (cmd.kind == "vib") {
        int speed = cmd.v >> 4;
        int depth = cmd.v & 15;
        if (speed == 0) speed = chan.vib[0];
        if (depth == 0) depth = chan.vib[1];
        chan.vib = {speed, depth};
        return speed << 4 | depth;
    }
    // A slot that was never filled yields 0, which the slides treat as no movement.
    if (cmd.v == 0) return findValue(chan.mem, cmd.mem) ? chan.mem[cmd.mem] : 0;
    chan.mem[cmd.mem] = cmd.v;
    return cmd.v;
}

// The volume slides of the D encoding, as one of the plain kinds.
std::pair<std::string, int> volumeSlide(int v) {
    const int x = v >> 4;
    const int y = v & 15;
    // The tests for 0F and F0 have to come before the general ones for a digit of 15, or a
    // full-speed slide would turn into a fine slide of 0. FF falls to the next test and is a fine
    // slide up by 15.
    if (y == 15 && x == 0) return {"vsd", 15};
    if (y == 15) return {"fvsu", x};
    if (x == 15 && y == 0) return {"vsu", 15};
    if (x == 15) return {"fvsd", y};
    if (y == 0) return {"vsu", x};
    if (x == 0) return {"vsd", y};
    // Two non-zero digits with no 15 among them, such as 0x35, give no slide.
    return {"vsu", 0};
}

// Serves one render() call, since the totals and columns start empty and are never reset.
class CellRenderer {
public:
    CellRenderer(const Module& module, Chan& chan, const Cell& cell, int speed, int channel, Tally& tally)
        : module_(module),
          chan_(chan),
          cell_(cell),
          s_(speed),
          m_(speed - 1),
          channel_(channel),
          tally_(tally),
          pitch_(module, chan) {}

    // Returns nothing when the cell leaves no text to write, although it may still have changed
    // the channel's state.
    std::optional<Tracker::Line> render() {
        int delay = -1;
        for (const Cmd& cmd : cell_.cmds) {
            if (cmd.kind == "delay" && cmd.v >= 1) delay = cmd.v;
        }
        // Decided before anything else runs, so a dropped cell leaves the channel and its effect
        // memory as they were. At speed 6 a delay of 5 still plays and a delay of 6 does not.
        if (delay >= s_) {
            tally_.count(channel_, "note delays past the row (the note is not played)");
            return std::nullopt;
        }
        // Has to precede the commands: they may replace the volume and panning it writes, and
        // Amiga slides are measured from the key and sample it sets.
        noteColumn();
        for (const Cmd& cmd : cell_.cmds) {
            // Kinds that isRowKind() accepts are skipped before remembered() is called, so they do
            // not touch the channel's memory here.
            if (!isRowKind(cmd.kind)) command(cmd, remembered(chan_, cmd));
        }
        // Follows the commands because it may use the volume column only if none of them has
        // filled it.
        volumeTotal();
        pitchTotal(up_, "0U");
        pitchTotal(down_, "0D");
        // A glide too small to round to 1 still writes 1. Columns stop at 254, so FF is never
        // written: 300 becomes FE and 2E.
        if (glide_ > 0) append(split("0G", std::max<int64_t>(1, clampToInteger<int64_t>(roundHalfUp(glide_))), 254));
        if (nc_.note.empty() && nc_.inst.empty() && nc_.vol.empty() && nc_.pan.empty() && ecs_.empty())
            return std::nullopt;
        return Tracker::Line{{nc_}, std::move(ecs_)};
    }

private:
    // Looks at the kind alone, so a glide with parameter 0, which repeats the remembered speed,
    // counts as well.
    bool hasGlide() const {
        return std::ranges::any_of(cell_.cmds, [](const Cmd& cmd) { return cmd.kind == "tp"; });
    }

    void noteColumn() {
        const int key = cell_.note;
        int instrument = cell_.inst;
        if (instrument >= std::ssize(module_.instruments)) {
            tally_.count(channel_, "notes with an instrument number the module does not have");
            // The cell then goes on as if it named no instrument, and its note plays with the
            // channel's current one.
            instrument = -1;
        }
        if (instrument >= 0) {
            chan_.inst = instrument;
            if (key >= 0) {
                nc_.note = noteText(key);
                nc_.inst = hex2(instrument);
                sound(key, true);
            } else if (key == Note::off) {
                nc_.note = "OFF";
            } else if (chan_.key >= 0) {
                // An instrument number without a note restores the sample's default volume, and
                // its panning if it has one, while the sounding note goes on.
                const int s = sampleOf(module_, instrument, chan_.key);
                if (s >= 0) {
                    const Smp& smp = module_.samples[s];
                    nc_.vol = volumeText(smp.volume);
                    if (smp.pan >= 0) {
                        chan_.pan = smp.pan;
                        nc_.pan = hex2(std::min(128, (smp.pan + 1) / 2));
                    }
                }
            }
        } else if (key >= 0) {
            nc_.note = noteText(key);
            sound(key, false);
        } else if (key == Note::off) {
            nc_.note = "OFF";
        }
        // Comes last so that the cell's own volume wins over the sample's default.
        if (cell_.vol >= 0) nc_.vol = hex2(std::min(cell_.vol * 2, 128));
    }

    // Starts a note, or only sets a new target when the cell glides. The sample's own panning goes
    // before the instrument's, and with neither the channel keeps what it had.
    void sound(int key, bool instrumentGiven) {
        const int s = sampleOf(module_, chan_.inst, key);
        if (instrumentGiven && s >= 0) {
            const Smp& smp = module_.samples[s];
            nc_.vol = volumeText(smp.volume);
            const int instrumentPan = module_.instruments[chan_.inst].pan;
            if (smp.pan >= 0) {
                chan_.pan = smp.pan;
            } else if (instrumentPan >= 0) {
                chan_.pan = instrumentPan;
            }
        }
        if (hasGlide() && chan_.key >= 0) {
            // The sounding key and sample stay, and the target is counted in semitones from that
            // key: 55 over a sounding 48 gives 7. The offset is left alone, so the glide begins at
            // the pitch reached so far.
            chan_.target = key - chan_.key;
        } else {
            chan_.key = key;
            chan_.smp = s;
            chan_.off = 0;
            chan_.target = 0;
        }
        nc_.pan = panText(chan_.pan);
        ++chan_.notes;
    }

    // `v` is the parameter after remembered() has filled in zeros, while cmd.v is still the raw
    // one.
    void command(const Cmd& cmd, int v) {
        const std::string& kind = cmd.kind;
        const int x = v >> 4;
        const int y = v & 15;
        if (kind == "A") {
            // The upward digit wins when both are set: 0x35 slides up by 3.
            volume(x != 0 ? "vsu" : "vsd", x != 0 ? x : y);
        } else if (kind == "D") {
            const auto [plain, amount] = volumeSlide(v);
            volume(plain, amount);
        } else if (kind == "vsu" || kind == "vsd" || kind == "fvsu" || kind == "fvsd") {
            volume(kind, v);
        } else if (kind == "E" || kind == "F") {
            const bool up = kind == "F";
            // Below E0 the slide runs on the ticks after the first: 02 at speed 6 makes 4 * 2 * 5
            // = 40 units. From E0 it moves once by its low digit, and from F0 once by four times
            // that, so E3 is 3 units and F3 is 12.
            if (v < 0xE0) {
                pitch(4.0 * v * m_, up);
            } else if (v < 0xF0) {
                pitch(y, up);
            } else {
                pitch(4.0 * y, up);
            }
        } else if (kind == "pu" || kind == "pd") {
            pitch(4.0 * v * m_, kind == "pu");
        } else if (kind == "fpu" || kind == "fpd") {
            pitch(4.0 * v, kind == "fpu");
        } else if (kind == "xfpu" || kind == "xfpd") {
            pitch(v, kind == "xfpu");
        } else if (kind == "tp") {
            glide(v);
        } else if (kind == "vibmem") {
            // Sets the remembered speed only; the depth stays, and no vibrato is written.
            chan_.vib[0] = v;
        } else if (kind == "arp") {
            if (v != 0) ecs_.push_back({"0A", hex2(v)});
        } else if (kind == "vib") {
            vibrato(cmd, x, y);
        } else if (kind == "vol") {
            nc_.vol = volumeText(v);
        } else if (kind == "pan") {
            chan_.pan = std::clamp(v, 0, 256);
            nc_.pan = hex2((chan_.pan + 1) / 2);
        } else if (kind == "retrig") {
            if (y == 0) return;
            ecs_.push_back({"0R", hex2(v)});
            if (x != 0)
                tally_.count(channel_, "retrigger volume changes (" + cmd.label + "): volume steps approximated");
        } else if (kind == "cut") {
            // A cut at or after the row's last tick would never be reached, so it is left out.
            if (v < s_) ecs_.push_back({"0C", "0" + hexDigit(std::min(v, 15))});
        } else if (kind == "delay") {
            if (v > 0) ecs_.push_back({"0Q", hex2(std::min(v, 255))});
        } else if (kind == "keyoff") {
            // The column holds one note, so a note in the same cell takes precedence over the
            // key-off, as does a tick past the row.
            if (cell_.note >= 0 || v >= s_) return;
            nc_.note = "OFF";
            if (v >= 1) ecs_.push_back({"0Q", hex2(std::min(v, 255))});
        } else if (kind == "todo") {
            tally_.count(channel_, cmd.label);
        }
    }

    void volume(const std::string& kind, int v) {
        // Plain slides act on the ticks after the first and fine ones once: at speed 6, "vsu" with
        // 2 adds 10 and "fvsu" with 2 adds 2.
        if (kind == "vsu") volume_ += v * m_;
        if (kind == "vsd") volume_ -= v * m_;
        if (kind == "fvsu") volume_ += v;
        if (kind == "fvsd") volume_ -= v;
    }

    // Up and down are summed apart, because each total goes out under a command of its own.
    void pitch(double units, bool up) {
        if (units <= 0) return;
        (up ? up_ : down_) += pitch_.slide(units, up);
    }

    void glide(int v) {
        if (module_.linear) {
            // One step is 4 units of 1/64 semitone, thus one sixteenth: 8 at speed 6 gives 40, or
            // 2.5 semitones.
            glide_ += static_cast<double>(v) * m_;
        } else {
            glide_ += 16 * pitch_.semitones(4.0 * v * m_, chan_.target > chan_.off);
        }
        const double step = glide_ / 16;
        // Stops at the target: from offset 1, a step of 2.5 towards 3 ends at 3.
        chan_.off = chan_.target > chan_.off ? std::min(chan_.off + step, chan_.target)
                                             : std::max(chan_.off - step, chan_.target);
    }

    void vibrato(const Cmd& cmd, int speed, int depth) {
        if (speed < 1 || depth < 1) return;
        const double fine = cmd.label.starts_with("U") || containsText(cmd.label, "fine") ? 4 : 1;
        // Speed 4 at 6 ticks comes to 4.67 and is written as 5. Depth 8 becomes 4, or 1 when fine;
        // the lower bound of 1 keeps a shallow vibrato from vanishing.
        const int speedDigit = clampToInteger(roundHalfUp(speed * s_ * 12.446 / 64), 1, 15);
        const int depthDigit = clampToInteger(roundHalfUp(depth / 16.0 / fine * 8), 1, 15);
        ecs_.push_back({"0V", hexDigit(speedDigit) + hexDigit(depthDigit)});
        tally_.count(channel_, "vibrato (" + cmd.label + "): speed and depth approximated");
    }

    void volumeTotal() {
        if (volume_ == 0) return;
        int64_t y = 4 * std::abs(volume_);
        const std::string letter = volume_ > 0 ? "I" : "O";
        // One column carries 255 at most, so a free volume column takes part of the rest in steps
        // of 16. A total of 70 gives 280: the volume column takes 2 steps and the effect column
        // the remaining 248. Anything still above 255 is cut.
        if (y >= 256 && nc_.vol.empty()) {
            const int64_t k = std::min<int64_t>((y - 240) / 16, 15);
            nc_.vol = letter + hexDigit(static_cast<int>(k));
            y -= 16 * k;
        }
        ecs_.push_back({"0" + letter, hex2(static_cast<int>(std::min<int64_t>(y, 255)))});
    }

    void pitchTotal(double total, const std::string& command) {
        if (total <= 0) return;
        const auto rounded = clampToInteger<int64_t>(roundHalfUp(total));
        if (rounded == 0) {
            tally_.count(channel_, "pitch slides finer than 1/16 semitone a row (left out)");
            return;
        }
        append(split(command, rounded, 255));
    }

    void append(const std::vector<Tracker::EffectColumn>& columns) {
        ecs_.insert(ecs_.end(), columns.begin(), columns.end());
    }

    const Module& module_;
    Chan& chan_;
    const Cell& cell_;
    int s_;
    int m_;  // ticks after the first
    int channel_;
    Tally& tally_;
    Pitch pitch_;
    Tracker::NoteColumn nc_;
    std::vector<Tracker::EffectColumn> ecs_;
    // Net change over the row in module volume steps, positive for louder.
    int64_t volume_ = 0;
    double up_ = 0;  // sixteenths of a semitone
    double down_ = 0;
    double glide_ = 0;
};

}  // namespace

// Changes `chan` along the way, even when the result is empty.
std::optional<Tracker::Line> cellLine(const Module& module, Chan& chan, const Cell& cell, int speed, int channel,
                                      Tally& tally) {
    return CellRenderer(module, chan, cell, speed, channel, tally).render();
}

// `key` must not be negative, as it indexes the name table. Key 48 is the first name followed by
// 4.
std::string noteText(int key) { return fmt::format("{}{}", Tracker::noteNames[key % 12], key / 12); }

// Gives -1 for whatever cannot be resolved, so callers may pass a channel that has no instrument
// yet.
int sampleOf(const Module& module, int instrument, int key) {
    if (instrument < 0 || instrument >= std::ssize(module.instruments)) return -1;
    const std::vector<Inst::Mapping>& keymap = module.instruments[instrument].keymap;
    if (key < 0 || key >= keyCount || key >= std::ssize(keymap)) return -1;
    const int sample = keymap[key].sample;
    return sample >= 0 && sample < std::ssize(module.samples) ? sample : -1;
}

// Spreads a total over columns of at most `most`, which must be positive for the loop to end: 600
// by 255 gives FF, FF and 5A. A total of 0 gives no columns.
std::vector<Tracker::EffectColumn> split(const std::string& command, int64_t total, int64_t most) {
    std::vector<Tracker::EffectColumn> columns;
    for (; total > 0; total -= most) columns.push_back({command, fmt::format("{:02X}", std::min(total, most))});
    return columns;
}

}  // namespace trell::TrackerSong

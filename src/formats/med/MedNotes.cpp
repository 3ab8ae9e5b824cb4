/*
 * Every track is replayed from the start of the timeline with its own state, and a line's commands
 * are read before its note, since they can delay the note, set its volume or turn it into a glide.
 * The ticks of the line then move volume and pitch. Sample pitch is kept as an Amiga period and
 * written as semitone bends relative to the period the note began with, while MIDI instruments
 * emit lane events instead. Commands that cannot be carried are tallied in the caller's counts.
 * One Collector serves one run, because run moves its notes out.
 */
#include "formats/med/MedNotes.h"

#include <fmt/core.h>

#include <cmath>

namespace trell::MEDReader {
namespace {

// Half a wave, with its peak of 255 at index 16. The vibrato in perTick walks 64 positions and
// negates the value for the second half.
constexpr int sine[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212, 224, 235, 244, 250, 253,
                          255, 253, 250, 244, 235, 224, 212, 197, 180, 161, 141, 120, 97,  74,  49,  24};
constexpr int amigaPeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                  428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                  214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// Notes count from 1, and lower ones are raised to 1. Above 36 the first octave of the table is
// halved once per octave: note 37 gives 856 / 2^3 = 107, where note 36 still reads 113 from the
// table. The result is a double, so high notes keep their fractions.
double periodOf(int n) {
    if (n < 1) n = 1;
    if (n <= 36) return amigaPeriods[n - 1];
    return amigaPeriods[(n - 1) % 12] / std::exp2((n - 1) / 12);
}

// A volume command: a level now, a new default for the instrument, or nothing.
struct Vol {
    std::optional<int> level;
    std::optional<int> preset;
};

// Flag 0x10 selects plain binary volumes; without it the two hex digits are read as decimal, so
// 0x45 is 45 and 0x1A, having no decimal digit A, changes nothing. With 7-bit volumes 127 becomes
// (127 + 1) / 2 = 64. In the other binary form 0x80 and up set the instrument's default: 0xA0
// gives 32, and 0xC0 or more gives 64. Levels and defaults both stay within 0 to 64.
Vol medVolume(const Med& med, const Block& block, int argument) {
    if (med.flags & 0x10) {
        if (block.vol7bit) return {((argument & 0x7F) + 1) / 2, {}};
        if (argument < 0x80) return {std::min(argument, 64), {}};
        return {{}, std::min(argument, 0xC0) - 0x80};
    }
    if (argument > 0x98 || (argument & 15) > 9) return {};
    return {std::min((argument >> 4) * 10 + (argument & 15), 64), {}};
}

// The state of one track while it plays.
struct TState {
    // Counts from 1, with 0 before the first instrument number. It carries over lines that name
    // none, so a bare note plays the last instrument.
    int ins = 0;
    // An index into notes_ rather than a pointer, because adding a note may move the elements.
    std::optional<size_t> cur;
    int vol = 64;
    int holdLeft = 0;  // ticks; 0 holds until the next note
    int decay = 0;
    bool decaying = false;
    // The period the note started with, which is the zero point of its bends. It stays put while
    // per slides.
    double p0 = 0;
    double per = 0;
    double target = 0;
    int porta = 0;
    int vspeed = 0;
    int vdepth = 0;
    int vpos = 0;
    int pb = 0;
    // The controller number that MIDI command 05 chose for later 00 commands; -1 until one is
    // chosen.
    int ccn = -1;
    // Default volumes set by command 0C, by zero-based instrument. They belong to this track's
    // state, so another track does not see them.
    std::map<int, int> defaults;
    double lastBend = 0;
};

// What the commands of one line ask for.
struct LineFx {
    int delay = 0;
    int retrig = 0;
    std::optional<int> arp;
    // The sign differs by use: a positive value lengthens the period and so lowers a sample's
    // pitch, but raises a MIDI bend.
    double slide = 0;  // period units a tick; MIDI bend units a tick
    bool midiSlide = false;
    int volSlide = 0;
    bool portamento = false;
    bool pitchOnly = false;  // 0FFD
    bool noteOff = false;
    std::optional<int> vibShift;
    std::optional<int> cut;
    std::optional<int> volume;
    std::optional<std::pair<int, int>> holdDecay;  // decay, hold
    int volStep = 0;
};

class Collector {
public:
    Collector(const Med& med, const Tracker::Timeline& timeline, const std::vector<std::string>& kinds, Counts& counts,
              std::vector<LaneEvent>& events)
        : med_(med),
          timeline_(timeline),
          kinds_(kinds),
          counts_(counts),
          events_(events),
          lowest_(med.mix ? 55 : 113),
          highest_(med.mix ? 3424 : 856),
          keyOffset_(med.version == 3 ? 23 : 47) {}

    Tracker::PlayedNotes run() {
        int tracks = 0;
        for (const Block& block : med_.blocks) {
            if (block.ok) tracks = std::max(tracks, block.tracks);
        }
        for (int track = 0; track < std::max(tracks, 1); ++track) playTrack(track);
        for (Tracker::PlayedNote& note : notes_) {
            // Notes still open after the last line are closed here. The upper limit of the clamp
            // is raised to the note's start where needed, because std::clamp requires its limits
            // in order and a note must not end before it begins.
            note.stopAt(timeline_.end);
            note.end = std::clamp(note.end, note.start, std::max(note.start, timeline_.end));
        }
        return std::move(notes_);
    }

private:
    Tracker::PlayedNote* sounding(TState& s) { return s.cur ? &notes_[*s.cur] : nullptr; }
    bool isOpen(TState& s) {
        Tracker::PlayedNote* note = sounding(s);
        return note && note->isOpen();
    }
    // Tracks are zero or positive and MIDI instruments negative, so one number tells both apart
    // when the counts are turned into names. A MIDI instrument is thus counted under one key
    // whichever track plays it.
    std::string owner(int track, int ins, bool midi) const {
        return std::to_string(midi ? -ins : track);  // -(index + 1) is -ins
    }

    void event(double t, int track, int ins, const char* kind, int ctl, int val) {
        // Events carry a zero-based instrument, while the track state counts from 1.
        events_.push_back({t, track, ins - 1, kind, ctl, val});
        if (std::ssize(events_) > mostEvents) tooLong();
    }
    [[noreturn]] static void tooLong() {
        throw MEDError("MED file: the song plays too long to convert (a damaged file)");
    }

    void playTrack(int track) {
        TState s;
        int lineNumber = 0;
        for (const Tracker::Slot& slot : timeline_.slots) {
            const Block& block = med_.blocks[slot.pattern];
            for (size_t l = 0; l < slot.lines.size(); ++l) playLine(track, s, block, slot.lines[l], ++lineNumber);
        }
    }

    // The order of steps matters: commands fill fx, noteOn uses it, the ticks then change the note
    // that is current, and cut and note-off come last. A volume command on a line that starts no
    // note is applied to the open note before the ticks, so slides begin from the new level.
    void playLine(int track, TState& s, const Block& block, const Tracker::TimedLine& line, int lineNumber) {
        const int tpl = line.tpl;
        // A line that lasts longer than its nominal length gets more ticks of the same size: with
        // 6 ticks and an advance of twice the length it runs 12. At least one round of ticks is
        // played.
        const int ticks = tpl * std::max(static_cast<int>(std::lround(line.adv / line.len)), 1);
        // The total runs over all tracks together, so the limit bounds the work of the whole song.
        ticks_ += ticks;
        if (ticks_ > mostTicks) tooLong();
        const double tick = line.len / tpl;
        static const MedCell empty;
        // Blocks may have fewer tracks than the song. The missing ones act as empty cells, so
        // notes from earlier blocks keep running through them.
        const MedCell& cell = track < block.tracks ? block.cells[line.index][track] : empty;
        if (cell.ins != 0) s.ins = cell.ins;
        const bool valid = s.ins >= 1 && s.ins <= std::ssize(med_.instruments);
        const std::string kind = valid ? kinds_[s.ins - 1] : "";
        const bool midi = kind == "midi";
        const LineFx fx = commands(track, s, block, cell, line, midi, valid);

        bool started = false;
        if (cell.note >= 1) started = noteOn(track, s, cell, line, fx, valid, midi, kind, tick, lineNumber);
        if (!started && fx.volume && valid && !midi && isOpen(s)) {
            s.vol = *fx.volume;
            Tracker::putStep(sounding(s)->levels, line.start, instLevel(med_.instruments[s.ins - 1], s.vol));
        }
        const bool continued = continues(block, line.index + 1, track);
        for (int k = 0; k < ticks; ++k) perTick(track, s, fx, line.start + k * tick, k, midi, valid, continued);
        if (fx.cut && isOpen(s)) sounding(s)->stopAt(line.start + *fx.cut * tick);
        if (fx.noteOff && isOpen(s)) sounding(s)->stopAt(line.start);
    }

    // Tells whether the next row prolongs the current note: it names an instrument without a note,
    // or it has a note with portamento command 03. perTick then pauses the hold countdown. The
    // look-ahead stops at the end of the block, where the answer is false.
    static bool continues(const Block& block, int row, int track) {
        if (row >= block.rows || track >= block.tracks) return false;
        const MedCell& next = block.cells[row][track];
        if (next.ins != 0 && next.note < 1) return true;
        return next.note >= 1 && std::ranges::any_of(next.cmds, [](const auto& pair) { return pair.first == 0x03; });
    }

    // Besides filling fx this changes the track state, since default volumes, portamento speed,
    // vibrato settings and the controller number outlast the line. When two commands of a cell set
    // the same field, the later one wins, except for volume steps, which add up.
    LineFx commands(int track, TState& s, const Block& block, const MedCell& cell, const Tracker::TimedLine& line,
                    bool midi, bool valid) {
        LineFx fx;
        const std::string who = owner(track, s.ins, midi);
        for (const auto& [command, argument] : cell.cmds) {
            if (command == 0 && argument == 0) continue;
            const int x = argument >> 4;
            const int y = argument & 15;
            switch (command) {
                // These are passed over without being counted. In this switch, continue goes on to
                // the next command, while break leads to the part that differs between MIDI and
                // sample instruments.
                case 0x09:
                case 0x0B:
                case 0x16:
                case 0x1D:
                case 0x1E: continue;
                case 0x0F: fCommand(fx, argument, line.tpl, midi, track, s, line.start, who); continue;
                case 0x0C: {
                    const Vol vol = medVolume(med_, block, argument);
                    if (vol.level) fx.volume = vol.level;
                    if (vol.preset && valid) s.defaults[s.ins - 1] = *vol.preset;
                    continue;
                }
                case 0x08: fx.holdDecay = std::pair{x, y}; continue;
                // The high digit delays and the low digit retriggers: 0x32 waits 3 ticks and
                // repeats every 2. A zero digit leaves the value from an earlier command of the
                // cell alone.
                case 0x1F:
                    if (y != 0) fx.retrig = y;
                    if (argument >= 16) fx.delay = x;
                    continue;
                default: break;
            }
            if (midi) {
                midiCommand(fx, s, track, command, argument, line.start, who);
            } else {
                sampleCommand(fx, s, command, argument, line.tpl, who);
            }
        }
        return fx;
    }

    void fCommand(LineFx& fx, int argument, int tpl, bool midi, int track, TState& s, double start,
                  const std::string& who) {
        switch (argument) {
            case 0xF1: fx.retrig = 3; break;
            case 0xF2: fx.delay = 3; break;
            case 0xF3: fx.retrig = 2; break;
            // Thirds of a line, rounded down: with 6 ticks, F4 waits 2 and F5 waits 4.
            case 0xF4: fx.delay = tpl / 3; break;
            case 0xF5: fx.delay = tpl * 2 / 3; break;
            case 0xFD:
                if (midi) {
                    counts_.add({"cmd", who, "0FFD"});
                } else {
                    fx.pitchOnly = true;
                }
                break;
            case 0xFF: fx.noteOff = true; break;
            case 0xF8:
            case 0xF9: counts_.add({"filter"}); break;
            case 0xFA:
            case 0xFB:
                // Controller 64 is the sustain pedal, pressed by FA and released by FB. Other
                // instruments have no pedal, so there the command has no effect.
                if (midi) event(start, track, s.ins, "midi_cc", 64, argument == 0xFA ? 127 : 0);
                break;
            case 0xF6:
            case 0xF7:
            case 0xFC: counts_.add({"cmd", who, fmt::format("0F{:02X}", argument)}); break;
            default: break;
        }
    }

    void sampleCommand(LineFx& fx, TState& s, int command, int argument, int tpl, const std::string& who) {
        const int x = argument >> 4;
        const int y = argument & 15;
        // A nonzero high digit slides up and hides the low one: 0x35 is +3 a tick, 0x05 is -5.
        const auto volSlide = [&] { fx.volSlide = argument >= 16 ? x : -y; };
        const auto vibrato = [&](int shift) {
            // A zero digit keeps the earlier speed or depth, so a command can change one of them
            // alone. The shift scales the depth: 7 swings half as far as 6.
            fx.vibShift = shift;
            if (x != 0) s.vspeed = x;
            if (y != 0) s.vdepth = y;
        };
        switch (command) {
            case 0x00: fx.arp = argument; break;
            case 0x01: fx.slide = -argument; break;
            case 0x02: fx.slide = argument; break;
            case 0x03:
                fx.portamento = true;
                if (argument != 0) s.porta = argument;
                break;
            case 0x04: vibrato(6); break;
            case 0x14: vibrato(7); break;
            // Takes up the portamento again at the speed stored by command 03, since the argument
            // here is the volume slide. Command 06 does the same for vibrato.
            case 0x05:
                fx.portamento = true;
                volSlide();
                break;
            case 0x06:
                fx.vibShift = 6;
                volSlide();
                break;
            case 0x0A:
            case 0x0D: volSlide(); break;
            case 0x18:
                // A cut at or beyond the line's tick count is dropped, so the note goes on.
                if (argument < tpl) fx.cut = argument;
                break;
            case 0x1A: fx.volStep += argument; break;
            case 0x1B: fx.volStep -= argument; break;
            default: counts_.add({"cmd", who, fmt::format("{:02X}", command)}); break;
        }
    }

    void midiCommand(LineFx& fx, TState& s, int track, int command, int argument, double start,
                     const std::string& who) {
        const auto controller = [&](int number) {
            if (argument <= 127) {
                event(start, track, s.ins, "midi_cc", number, argument);
            } else {
                counts_.add({"cmd", who, fmt::format("{:02X} midi", command)});
            }
        };
        switch (command) {
            case 0x00:
                if (argument == 0) break;
                if (s.ccn < 0) {
                    counts_.add({"cc_nonum", who});
                } else {
                    // An argument of 0 does nothing, so 128 stands for sending the value 0; higher
                    // arguments are limited to 127.
                    event(start, track, s.ins, "midi_cc", s.ccn, argument == 128 ? 0 : std::min(argument, 127));
                }
                break;
            case 0x01:
            case 0x02:
                if (argument == 0) {
                    s.pb = 0;
                    event(start, track, s.ins, "pitch_bend", 0, 0);
                } else {
                    fx.slide = (command == 0x01 ? 8 : -8) * argument;
                    fx.midiSlide = true;
                }
                break;
            case 0x03:
            case 0x13:
                // The byte is signed, with 64 bend units a step: 0x40 gives 4096 and 0x80 gives
                // -8192, the lowest bend. The result is stored so that later slides start from it.
                s.pb = std::clamp(static_cast<int8_t>(argument) * 64, -8192, 8191);
                event(start, track, s.ins, "pitch_bend", 0, s.pb);
                break;
            case 0x04: controller(1); break;
            case 0x05:
                if (argument <= 127) {
                    s.ccn = argument;
                } else {
                    counts_.add({"cmd", who, "05 midi"});
                }
                break;
            case 0x0D:
                if (argument <= 127) {
                    event(start, track, s.ins, "channel_pressure", 0, argument);
                } else {
                    counts_.add({"cmd", who, "0D midi"});
                }
                break;
            case 0x0E: controller(10); break;
            case 0x0A: counts_.add({"cmd", who, "0A midi"}); break;
            case 0x10: counts_.add({"cmd", who, "10"}); break;
            case 0x1C: counts_.add({"cmd", who, "1C"}); break;
            case 0x15:
            case 0x18:
            case 0x19:
            case 0x1A:
            case 0x1B: break;
            default: counts_.add({"cmd", who, fmt::format("{:02X} midi", command)}); break;
        }
    }

    // MIDI keys count from 0, hence n - 1. Samples above the playable range are folded back into
    // its top octave: without mix mode note 37 becomes (37 - 25) % 12 + 25 = 25, and in mix mode
    // 49 becomes 37. Other kinds are not folded.
    int keyOf(int note, const Inst& inst, const std::string& kind) const {
        int n = note + med_.playTranspose + inst.transpose;
        if (kind == "midi") return std::clamp(n - 1, 0, 127);
        if (kind == "sample") {
            if (med_.mix && n > 48) n = (n - 37) % 12 + 37;
            if (!med_.mix && n > 36) n = (n - 25) % 12 + 25;
        }
        return std::clamp(n + keyOffset_, 0, 127);
    }

    // Must fold exactly as keyOf does, or the period behind the bends would belong to another
    // octave than the key. It leaves out the offset and clamp because periodOf wants OctaMED note
    // numbers.
    int foldedNote(int note, const Inst& inst, const std::string& kind) const {
        int n = note + med_.playTranspose + inst.transpose;
        if (kind == "sample") {
            if (med_.mix && n > 48) n = (n - 37) % 12 + 37;
            if (!med_.mix && n > 36) n = (n - 25) % 12 + 25;
        }
        return n;
    }

    // Returns true just when a new note begins. A glide returns false, so playLine still applies a
    // volume command to the note that goes on.
    bool noteOn(int track, TState& s, const MedCell& cell, const Tracker::TimedLine& line, const LineFx& fx, bool valid,
                bool midi, const std::string& kind, double tick, int lineNumber) {
        if (!valid) {
            if (isOpen(s)) sounding(s)->stopAt(line.start);
            counts_.add({"noinst", std::to_string(track)});
            return false;
        }
        const Inst& inst = med_.instruments[s.ins - 1];
        const int key = keyOf(cell.note, inst, kind);
        // The delay is held to the last tick of the line, so a delayed note still starts within
        // its first round of ticks.
        const double start = line.start + std::min(fx.delay, line.tpl - 1) * tick;
        const double period = periodOf(foldedNote(cell.note, inst, kind));
        Tracker::PlayedNote* note = sounding(s);
        // Gliding needs an open note of the same instrument; otherwise the cell starts a note in
        // the usual way. Volume, hold and the starting period stay as they were. 0FFD jumps to the
        // new period at once, while portamento just sets the target that perTick approaches.
        if ((fx.portamento || fx.pitchOnly) && (kind == "sample" || kind == "multi") && note && note->isOpen() &&
            note->inst == s.ins - 1) {
            note->glides.push_back({start, key});
            if (fx.pitchOnly) {
                s.per = period;
                bend(*note, s, start);
            } else {
                s.target = period;
            }
            return false;
        }
        // This has to come before push_back, which may invalidate the pointer.
        if (note) note->stopAt(start);
        // A volume command on the line wins, then the default this track set with 0C, then the
        // instrument's own volume.
        const int volume = fx.volume.value_or(findDefault(s, s.ins - 1).value_or(inst.volume));
        Tracker::PlayedNote made{
            .start = start, .key = key, .inst = s.ins - 1, .level = instLevel(inst, volume), .track = track};
        if (fx.retrig > 0) made.retrig.push_back({line.start, line.end(), tick, fx.retrig, 0, true});
        if (fx.arp && !midi) made.arps.push_back({lineNumber, line.start, line.end(), *fx.arp, tick});
        notes_.push_back(std::move(made));
        s.cur = notes_.size() - 1;
        s.vol = volume;
        const auto [decay, hold] = fx.holdDecay.value_or(std::pair{inst.decay, inst.hold});
        s.holdLeft = hold;
        s.decay = decay;
        s.decaying = false;
        s.per = s.p0 = period;
        // Clearing the target keeps a later portamento command without a note from pulling this
        // note to an old goal.
        s.target = 0;
        s.lastBend = 0;
        return true;
    }

    static std::optional<int> findDefault(const TState& s, int instrument) {
        const auto found = s.defaults.find(instrument);
        return found == s.defaults.end() ? std::nullopt : std::optional(found->second);
    }

    // Halving the period raises the pitch an octave: from 428 to 214 is 12 * log2(2) = 12
    // semitones. The offset is the vibrato swing, which is not stored in s.per. Unchanged bends
    // are not written again, and a note with no bends yet gets none for zero, as it starts unbent.
    void bend(Tracker::PlayedNote& note, TState& s, double beat, double offset = 0) {
        if (s.p0 <= 0) return;
        const double period = std::clamp(s.per + offset, static_cast<double>(lowest_), static_cast<double>(highest_));
        const double semitones = 12 * std::log2(s.p0 / period);
        if (std::abs(semitones - s.lastBend) < 1e-12 && !note.bends.empty()) return;
        if (note.bends.empty() && std::abs(semitones) < 1e-12) return;
        Tracker::putStep(note.bends, beat, semitones);
        s.lastBend = semitones;
    }

    void level(Tracker::PlayedNote& note, TState& s, double beat) {
        Tracker::putStep(note.levels, beat, instLevel(med_.instruments[s.ins - 1], s.vol));
    }

    void perTick(int track, TState& s, const LineFx& fx, double beat, int k, bool midi, bool valid, bool continued) {
        // Flag 0x20 makes slides skip the first tick of a line. Portamento and vibrato ignore it.
        const bool slidesNow = !(med_.flags & 0x20) || k > 0;
        // Handled before the check for a note, since a channel's bend can move while nothing
        // sounds.
        if (midi && fx.midiSlide && slidesNow) {
            const int bent = std::clamp(s.pb + static_cast<int>(fx.slide), -8192, 8191);
            if (bent != s.pb) {
                s.pb = bent;
                event(beat, track, s.ins, "pitch_bend", 0, bent);
            }
        }
        Tracker::PlayedNote* note = sounding(s);
        // A delayed note is left alone until its start, so its hold countdown and slides do not
        // begin early.
        if (!note || !note->isOpen() || note->start > beat + Tracker::beatTolerance || !valid) return;
        if (k == 0 && fx.volStep != 0) {
            s.vol = std::clamp(s.vol + fx.volStep, 0, 64);
            level(*note, s, beat);
        }
        // A hold of 0 never enters the countdown, so such a note lasts until something else stops
        // it. When the count runs out, a note with decay starts fading on this same tick; one
        // without decay, or on a MIDI instrument, stops.
        if (s.holdLeft > 0 && !continued) {
            if (--s.holdLeft == 0) {
                if (s.decay == 0 || midi) {
                    note->stopAt(beat);
                    return;
                }
                s.decaying = true;
            }
        }
        if (s.decaying) {
            // Volume 64 with a decay of 20 goes 44, 24, 4, 0, and the note ends on reaching 0.
            s.vol = std::max(s.vol - s.decay, 0);
            level(*note, s, beat);
            if (s.vol == 0) {
                note->stopAt(beat);
                return;
            }
        }
        if (fx.volSlide != 0 && slidesNow) {
            s.vol = std::clamp(s.vol + fx.volSlide, 0, 64);
            level(*note, s, beat);
        }
        if (midi) return;
        double offset = 0;
        if (fx.slide != 0 && !fx.midiSlide && slidesNow)
            s.per = std::clamp(s.per + fx.slide, static_cast<double>(lowest_), static_cast<double>(highest_));
        if (fx.portamento && s.target > 0 && s.porta > 0) {
            // Moves toward the target from either side and stops on it: from 428 to 404 at speed 5
            // it passes 423, 418, 413 and 408, then lands on 404.
            s.per = s.per < s.target ? std::min(s.per + s.porta, s.target) : std::max(s.per - s.porta, s.target);
        }
        if (fx.vibShift) {
            // The product is taken before the shift: at the peak with depth 8, 255 * 8 >> 6 is 31
            // period units. The position is not reset by a new note.
            const int swing = sine[s.vpos & 31] * s.vdepth >> *fx.vibShift;
            offset = s.vpos < 32 ? swing : -swing;
            s.vpos = (s.vpos + s.vspeed) % 64;
        }
        // Called even on ticks without an effect, so the pitch returns to s.per once vibrato ends.
        bend(*note, s, beat, offset);
    }

    const Med& med_;
    const Tracker::Timeline& timeline_;
    const std::vector<std::string>& kinds_;
    Counts& counts_;
    std::vector<LaneEvent>& events_;
    int lowest_;
    int highest_;
    int keyOffset_;
    int64_t ticks_ = 0;
    Tracker::PlayedNotes notes_;
};

}  // namespace

// A negative extended volume means there is none and leaves the level unscaled. Otherwise its 0 to
// 127 range is halved to 64 steps: volume 32 with an extended volume of 63 gives 0.5 * 0.5 = 0.25.
double instLevel(const Inst& inst, int volume) {
    const double extended = inst.extVolume >= 0 ? std::min((inst.extVolume + 1) / 2, 64) / 64.0 : 1.0;
    return std::clamp(volume, 0, 64) / 64.0 * extended;
}

Tracker::PlayedNotes collectNotes(const Med& med, const Tracker::Timeline& timeline,
                                  const std::vector<std::string>& kinds, Counts& counts,
                                  std::vector<LaneEvent>& events) {
    return Collector(med, timeline, kinds, counts, events).run();
}

}  // namespace trell::MEDReader

/*
 * Plays each track alone from the first step to the last and records the notes it strikes. Time
 * runs in ticks, with the same number for every step, and becomes beats only when something is
 * recorded. On each step the roll repeats that are due come first, then the effects, then the
 * strike or note-off. TrackState carries the sounding note, the last struck step and the running
 * roll between steps. Notes and their meta entries are added in pairs and share an index.
 */
#include "formats/polyend/read/Walk.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "base/Collections.h"
#include "formats/polyend/format/Tables.h"

namespace trell::PolyendReader {
namespace {

constexpr int mostDelay = 96;  // ticks
constexpr int slotA = 0;
constexpr int slotB = 1;

struct EffectPair {
    int type;
    int value;
};

using Effects = std::array<EffectPair, 2>;  // A, then B

// The step that a note was struck from, as it goes on sounding in rolls.
struct Sent {
    int inst;
    int note;
    Effects fx;
    int volume;  // -1 is none
    std::optional<int> slice;
    std::optional<double> pan;
    double bend = 0;  // semitones
    int shift = 0;    // semitones of key
};

struct Roll {
    // The effect column that started the roll, slotA or slotB. A later effect in the same column
    // can end it.
    int slot;
    int m;  // ticks between repeats
    // The roll's value divided by 9. Types 3 and 4 move the note down or up by one on each repeat.
    int type;
    int volopt;    // 0 constant, 1 fading in, 2 fading out
    int startvol;  // -1 is the instrument's volume
    int length;    // the steps that a fade spans
    // The tick from which a fade is measured.
    int64_t timer0;
    int64_t next;
};

struct TrackState {
    // An index rather than a pointer, because the list of notes grows and may move.
    std::optional<size_t> cur;  // the note that sounds
    std::optional<Sent> sent;
    // True from a strike to the next note-off, even if the gate has already ended the note.
    bool open = false;
    std::optional<Roll> roll;
};

std::string effectWord(int type) { return effectName(type).value_or(std::to_string(type)); }
std::string noteEffectWord(int type) { return effectName(type).value_or(fmt::format("effect {}", type)); }

// Agrees with value / 9: 12 belongs to group 1 and fades out, 20 to group 2 and fades in.
int volumeOption(int value) {
    if (value >= 9 && value <= 17) return 2;
    if (value >= 18 && value <= 26) return 1;
    return 0;
}

bool isRandomRoll(int value) { return value >= 45 && value <= 53; }

class Walker {
public:
    Walker(const Proj& project, const Patterns& patterns, const Slots& slots, const Time& time, Facts& facts)
        : project_(project),
          patterns_(patterns),
          slots_(slots),
          time_(time),
          facts_(facts),
          total_(ticksPerStep * std::ssize(time.steps)) {}

    WalkResult run() {
        for (int t = 0; t < project_.maxTracks; ++t) walkTrack(t);
        // Moves the result out, so a Walker can run only once.
        return std::move(result_);
    }

private:
    // Everything one step does.
    struct StepContext {
        int track;
        int64_t tick;
        const Pat& pattern;
        int s;
        const Step& cell;
        int64_t delay = 0;
        int gate = -1;
        bool skip = false;
    };

    // Ticks are spread evenly over the step's own duration, so swing stretches or squeezes them.
    // Halfway through a step at beat 2 that lasts 0.275 is beat 2.1375. Ticks at or past the last
    // step's end give the end of the song.
    double beatAt(int64_t tick) const {
        const int64_t b = tick / ticksPerStep;
        if (b >= std::ssize(time_.steps)) return time_.end;
        const SongStep& step = time_.steps[b];
        return step.beat + step.dur * static_cast<double>(tick % ticksPerStep) / ticksPerStep;
    }

    const Inst* instOf(int inst) const {
        return inst >= 0 && inst < sampleInstruments && slots_[inst] ? &slots_[inst]->inst : nullptr;
    }

    int instVolume(int inst) const {
        if (inst < sampleInstruments) return instOf(inst) ? instOf(inst)->volume : 50;
        if (inst < firstSynth) return project_.midi[inst - firstMIDI].velocity;
        return 100;
    }

    // The first volume effect wins, A before B, then the step's volume, and a negative value falls
    // back to the instrument's. For MIDI and synths 0 to 100 is first scaled to a whole number up
    // to 127, so 50 becomes 63 / 127.
    double level(int inst, const Effects& fx, int volume) const {
        std::optional<int> v;
        for (const EffectPair& effect : fx) {
            if (!v && effect.type == Effect::volume) v = effect.value;
        }
        const int value = v.value_or(volume);
        if (inst < sampleInstruments) return levelOf(value < 0 ? instVolume(inst) : std::clamp(value, 0, 100));
        if (value < 0) return instVolume(inst) / 127.0;
        return (std::min(value, 100) * 127 / 100) / 127.0;
    }

    void walkTrack(int t) {
        TrackState state;
        for (size_t b = 0; b < time_.steps.size(); ++b) {
            const SongStep& step = time_.steps[b];
            const Pat& pattern = patterns_.at(step.pn);
            StepContext context{t, ticksPerStep * static_cast<int64_t>(b), pattern, step.s, pattern.tracks[t][step.s]};
            playStep(state, context);
        }
        // Repeats still due before the song's end are struck before the last note is closed.
        catchUp(state, t, total_);
        close(state, total_);
    }

    void playStep(TrackState& state, StepContext& c) {
        // Repeats from before this step must sound with the old state, so they come before
        // anything here changes it.
        catchUp(state, c.track, c.tick);
        const Step& cell = c.cell;
        // An empty cell changes nothing: the note and its roll go on. A volume of -2 is not empty,
        // as it resets the level.
        if (cell.note == -1 && cell.at == 0 && cell.bt == 0 && cell.vol < 0 && cell.vol != -2) return;
        if (!setDelay(c)) return;
        chanceEffects(state, c);
        stepVolume(state, c);
        c.skip = cell.at == Effect::chance || cell.bt == Effect::chance;
        // B goes first, so what it leaves in skip decides how A is handled, and where both set a
        // delay or gate, A's stays.
        for (const int k : {slotB, slotA}) stepEffect(state, c, k);
        if (cell.note == -1 || cell.note < -4) return;
        const int64_t strikeTick = std::min(c.tick + c.delay, total_);
        // A delayed strike leaves room for more repeats of the old roll.
        catchUp(state, c.track, strikeTick);
        // The codes -2 to -4 all end the note alike. Clearing open keeps a later roll effect from
        // striking it again.
        if (cell.note < 0) {
            close(state, strikeTick);
            state.open = false;
            state.roll.reset();
            return;
        }
        playNote(state, c, strikeTick);
    }

    Effects effectsOf(const Step& cell) const { return {EffectPair{cell.at, cell.av}, EffectPair{cell.bt, cell.bv}}; }

    // False when the step is left out.
    bool setDelay(StepContext& c) {
        const Step& cell = c.cell;
        int64_t base = 0;
        if (cell.note >= 0) {
            if (cell.inst >= instrumentCount) {
                ++facts_.badInstIndex;
                return false;
            }
            if (cell.inst < sampleInstruments && c.track >= sampleTracks) {
                facts_.count(c.track, "sample on MIDI track");
                return false;
            }
            if (cell.inst >= firstMIDI && cell.inst < firstSynth) {
                const int offset = project_.midi[cell.inst - firstMIDI].offset;
                // A nonzero offset delays the note by at least a tick for offsets from 1 up: 10
                // gives 11 * 45 / 100 + 1, which is 5.
                if (offset != 0) base = (offset + 1) * 45 / 100 + 1;
            }
        }
        c.delay = base;
        // A step's own delay is added to the MIDI offset: 50 gives 51 * 47 / 100 + 1, or 24 ticks
        // more.
        if (cell.mm >= 0) c.delay = std::clamp<int64_t>(base + (cell.mm + 1) * 47 / 100 + 1, 0, mostDelay);
        // Kept apart so that a micromove effect starts from the offset alone and replaces the
        // step's delay instead of adding to it.
        delayBase_ = base;
        return true;
    }

    void chanceEffects(TrackState& state, const StepContext& c) {
        const Effects fx = effectsOf(c.cell);
        for (const int k : {slotB, slotA}) {
            if (fx[k].type == Effect::chance) {
                facts_.count(c.track, "chance");
                endRollFrom(state, k);
            }
            if (fx[k].type == Effect::randomValue) facts_.count(c.track, "random value");
        }
    }

    bool soundsSampleNote(const TrackState& state, int track) const {
        return track < sampleTracks && state.cur && result_.notes[*state.cur].inst < sampleInstruments;
    }

    // A volume on a step without a note changes the level of the sample note that still sounds. A
    // value of -2 brings back the instrument's volume.
    void stepVolume(TrackState& state, const StepContext& c) {
        if (c.cell.note != -1 || !soundsSampleNote(state, c.track)) return;
        Tracker::PlayedNote& note = result_.notes[*state.cur];
        if (c.cell.vol >= 0) note.levels.push_back({beatAt(c.tick), levelOf(std::min(c.cell.vol, 100))});
        if (c.cell.vol == -2) note.levels.push_back({beatAt(c.tick), levelOf(instVolume(note.inst))});
    }

    // A roll ends only by its own column. An effect in the other one leaves it running.
    void endRollFrom(TrackState& state, int k) {
        if (state.roll && state.roll->slot == k) state.roll.reset();
    }

    void finish(TrackState& state, StepContext& c, int k) {
        endRollFrom(state, k);
        c.skip = true;
    }

    // Applies an effect to a note struck on an earlier step. Volume and panning become changes at
    // this beat, and other effects are only counted. Panning goes from 0..100 to -1..1, so 75
    // gives 0.5.
    void soundingNote(TrackState& state, StepContext& c, int k, EffectPair effect) {
        endRollFrom(state, k);
        if (soundsSampleNote(state, c.track)) {
            Tracker::PlayedNote& note = result_.notes[*state.cur];
            const double beat = beatAt(c.tick);
            if (effect.type == Effect::volume) {
                note.levels.push_back({beat, levelOf(std::min(effect.value, 100))});
            } else if (effect.type == Effect::panning) {
                note.pans.push_back({beat, (std::min(effect.value, 100) - 50) / 50.0});
            } else {
                facts_.count(c.track, effectWord(effect.type) + " on a sounding note");
            }
        }
        c.skip = false;
    }

    void stepEffect(TrackState& state, StepContext& c, int k) {
        const Step& cell = c.cell;
        const EffectPair effect = effectsOf(cell)[k];
        const int type = effect.type;
        const bool midi = cell.inst >= firstMIDI && cell.inst < firstSynth;
        // These return before anything is ended, so an empty column lets its roll go on.
        if (type == Effect::none || type == Effect::chance || type == Effect::randomValue) return;
        if (cell.note >= 0 && cell.inst >= firstSynth && !synthOK().contains(type)) {
            facts_.count(c.track, effectWord(type) + " on a synth");
        } else if (type == Effect::micromove) {
            // Counts from the base delay, so 50 with no offset gives 24 ticks, as the step's own
            // delay would.
            c.delay = std::clamp<int64_t>(delayBase_ + 1 + (effect.value + 1) * 47 / 100, 0, mostDelay);
            finish(state, c, k);
        } else if (type == Effect::off || type == Effect::breakPattern || type == Effect::tempo ||
                   type == Effect::swing) {
            finish(state, c, k);
        } else if (type == Effect::volume) {
            // On a step with a note the volume is read when the note is struck, so only the
            // column's old roll has to end here.
            if (cell.note >= 0) {
                finish(state, c, k);
            } else if (!c.skip) {
                if (cell.note == -1)
                    soundingNote(state, c, k, effect);
                else
                    c.skip = false;
            }
        } else if (type == Effect::gateLength) {
            // Scales 0 to 100 to ticks, so 50 gives 23. It limits a note struck on this step,
            // unless a roll sets the length instead.
            c.gate = imapClamped(effect.value, 0, 100, 0, 47);
            if (cell.note == -1 && !c.skip) soundingNote(state, c, k, effect);
        } else if (ccFx().contains(type) && midi) {
            facts_.count(c.track, "MIDI CC");
            c.skip = true;
        } else if (type == Effect::randomVolume && cell.note >= 0) {
            facts_.count(c.track, "random volume");
            finish(state, c, k);
        } else if (type == Effect::microtuning && cell.inst >= firstMIDI) {
            facts_.count(c.track, "MIDI pitch bend");
            finish(state, c, k);
        } else if (cell.note == -1 && !c.skip) {
            if (type == Effect::arpeggio) {
                c.skip = false;
            } else if (type == Effect::roll) {
                rollWithoutNote(state, c, k, effect.value);
                c.skip = false;
            } else {
                soundingNote(state, c, k, effect);
            }
        }
    }

    // Counts the steps up to the next cell that holds a note or note-off, within this pattern
    // only. In 16 steps, step 4 gives 6 if the next is on step 10, and 12 if none follows.
    int stepLength(const Pat& pattern, int track, int s) const {
        if (s >= pattern.length - 1) return 1;
        for (int next = s + 1; next < pattern.length; ++next) {
            if (pattern.tracks[track][next].note != -1) return next - s;
        }
        return pattern.length - s;
    }

    void rollWithoutNote(TrackState& state, const StepContext& c, int k, int value) {
        endRollFrom(state, k);
        const int rate = rollRate(value);
        // A rate of 0 only ends the old roll. Without an open note there is nothing to repeat.
        if (rate == 0 || !state.open || !state.sent) return;
        // A fading roll on a MIDI or synth note that still sounds starts from the volume it was
        // struck with. Otherwise -1 stands for the instrument's volume.
        const bool keepsVolume = (value / 9 == 1 || value / 9 == 2) && state.sent->inst >= firstMIDI && state.cur;
        state.roll = Roll{k,
                          rate,
                          value / 9,
                          volumeOption(value),
                          keepsVolume ? state.sent->volume : -1,
                          stepLength(c.pattern, c.track, c.s),
                          c.tick - 1,
                          c.tick};
        if (isRandomRoll(value)) facts_.count(c.track, "roll random");
    }

    void rollOnNote(TrackState& state, const StepContext& c, int k, int value, int64_t strikeTick) {
        const int rate = rollRate(value);
        const EffectPair other = effectsOf(c.cell)[1 - k];
        // A volume effect in the other column goes before the step's volume as the start of the
        // fade.
        const int startvol = other.type == Effect::volume ? other.value : c.cell.vol;
        state.roll = Roll{k,          rate,
                          value / 9,  volumeOption(value),
                          startvol,   stepLength(c.pattern, c.track, c.s),
                          strikeTick, strikeTick + rate + 1};
        if (isRandomRoll(value)) facts_.count(c.track, "roll random");
    }

    void playNote(TrackState& state, StepContext& c, int64_t strikeTick) {
        const Step& cell = c.cell;
        state.roll.reset();
        Sent sent = sentStep(c.track, cell.note, cell.inst, effectsOf(cell), cell.vol);
        // If both columns hold a roll, A replaces B's because it is read last.
        for (const int k : {slotB, slotA}) {
            const EffectPair effect = sent.fx[k];
            if (effect.type == Effect::randomNote || effect.type == Effect::randomInstrument) {
                facts_.count(c.track, effectWord(effect.type));
            } else if (effect.type == Effect::midiChord) {
                facts_.count(c.track, "MIDI chord");
            } else if (effect.type == Effect::arpeggio) {
                facts_.count(c.track, "arpeggio");
            } else if (effect.type == Effect::roll && rollRate(effect.value) != 0) {
                rollOnNote(state, c, k, effect.value, strikeTick);
            }
        }
        int64_t length = c.gate;
        if (state.roll) {
            // A rolled note lasts half the time between repeats, whatever the gate says.
            length = state.roll->m / 2;
            if (state.roll->volopt != 0) rollEffects(state, rollVelocity(state, 0), sent);
        }
        strike(c.track, state, strikeTick, sent, length);
        state.open = true;
    }

    int rollVelocity(const TrackState& state, int64_t ticks) const {
        const Roll& roll = *state.roll;
        const int e = roll.startvol < 0 ? instVolume(state.sent ? state.sent->inst : 0) : roll.startvol;
        const int c = std::max(roll.length, 1);
        // The part of the fade that has passed, held at 1 once its steps are over. After a
        // quarter, a start of 80 gives 20 when fading in and 60 when fading out.
        const float g = std::min(static_cast<float>(ticks) / static_cast<float>(ticksPerStep * c), 1.0f);
        const float velocity = roll.volopt == 1 ? g * static_cast<float>(e) : static_cast<float>(e) * (1 - g);
        return clampToInteger(std::trunc(velocity));
    }

    void rollEffects(const TrackState& state, int velocity, Sent& sent) const {
        if (sent.inst >= firstMIDI) {
            sent.volume = std::min(velocity, 127);
        } else {
            // For samples the faded level takes the place of the roll effect itself, because level
            // looks at volume effects before the step's volume.
            sent.fx[state.roll->slot] = {Effect::volume, std::min(velocity, 100)};
        }
    }

    void catchUp(TrackState& state, int track, int64_t before) {
        while (state.roll && state.roll->next < before) repeatRoll(state, track);
    }

    void repeatRoll(TrackState& state, int track) {
        if (!state.sent) {
            state.roll.reset();
            return;
        }
        // The count is shared by all tracks, so the cap bounds the repeats of the whole song.
        if (hits_ >= mostRollRepeats) {
            facts_.rollCapped = true;
            state.roll.reset();
            return;
        }
        Roll& roll = *state.roll;
        const int64_t at = roll.next;
        Sent sent = *state.sent;
        // Each strike stores what it played, so the change adds up over the repeats: 60, 59, 58.
        // The note stops moving at 0 or 127.
        if (roll.type == 3) sent.note = std::max(sent.note - 1, 0);
        if (roll.type == 4) sent.note = std::min(sent.note + 1, 127);
        if (roll.type == 5) facts_.count(track, "roll random");
        if (roll.volopt != 0) rollEffects(state, rollVelocity(state, at - roll.timer0), sent);
        const int64_t repeatLength = roll.m / 2;
        roll.next += roll.m;
        ++hits_;
        strike(track, state, at, sent, repeatLength);
    }

    Sent sentStep(int track, int note, int inst, const Effects& fx, int volume) {
        Sent sent{inst, note, fx, volume, std::nullopt, std::nullopt};
        if (inst < sampleInstruments) {
            sampleEffects(track, sent);
        } else if (inst < firstSynth) {
            for (const EffectPair& effect : fx) {
                if (!midiQuiet().contains(effect.type) && !ccFx().contains(effect.type))
                    facts_.count(track, noteEffectWord(effect.type));
            }
        }
        return sent;
    }

    void sampleEffects(int track, Sent& sent) {
        const Inst* inst = instOf(sent.inst);
        std::set<int> seen;
        for (const EffectPair& effect : sent.fx) {
            // When both columns hold the same effect, the one in A counts.
            if (!seen.insert(effect.type).second) continue;
            const int v = std::max(effect.value, 0);
            if (effect.type == Effect::slice) {
                sent.slice = effect.value;
            } else if (effect.type == Effect::panning) {
                sent.pan = (std::min(v, 100) - 50) / 50.0;
            } else if (effect.type == Effect::microtuning) {
                // A value of 99 is no bend. 148 gives 49 hundredths of a semitone, less the
                // instrument's finetune.
                sent.bend = (std::min(v, 198) * 100 / 99 - 100 - (inst ? inst->finetune : 0)) / 100.0;
            } else if (effect.type == Effect::tune) {
                if (inst && (inst->mode == 4 || inst->mode == 5)) {
                    facts_.count(track, "tune on slices");
                } else {
                    // The sample already carries the instrument's tune, so it is taken off here
                    // and the effect replaces it: 30 means +6, which with a tune of 2 leaves a
                    // shift of 4.
                    sent.shift = std::min(v, 48) - 24 - (inst ? inst->tune : 0);
                }
            } else if (!sampleQuiet().contains(effect.type) && !ccFx().contains(effect.type)) {
                facts_.count(track, noteEffectWord(effect.type));
            }
        }
    }

    // Ends the track's previous note first, so a track sounds one note at a time. A negative
    // length leaves the new note open until the next close, and any other lasts at least a tick.
    void strike(int track, TrackState& state, int64_t tick, const Sent& sent, int64_t length) {
        close(state, tick);
        Tracker::PlayedNote note{.start = beatAt(tick),
                                 .key = std::clamp(sent.note + sent.shift, 0, 127),
                                 .inst = sent.inst,
                                 .level = level(sent.inst, sent.fx, sent.volume),
                                 .track = track};
        if (sent.pan) note.pans.push_back({note.start, *sent.pan});
        if (sent.bend != 0) note.bends.push_back({note.start, sent.bend});
        if (length >= 0) note.end = std::max(beatAt(tick + std::max<int64_t>(length, 1)), note.start);
        result_.notes.push_back(std::move(note));
        // Keeps the note as written, without the shift that went into the key.
        result_.meta.push_back({sent.slice, sent.note, 0});
        state.cur = result_.notes.size() - 1;
        state.sent = sent;
    }

    // Leaves sent and open alone, so a roll can still repeat a note that was closed.
    void close(TrackState& state, int64_t tick) {
        if (state.cur) result_.notes[*state.cur].stopAt(beatAt(tick));
        state.cur.reset();
    }

    const Proj& project_;
    const Patterns& patterns_;
    const Slots& slots_;
    const Time& time_;
    Facts& facts_;
    const int64_t total_;
    WalkResult result_;
    int64_t hits_ = 0;
    int64_t delayBase_ = 0;  // of the step being played
};

}  // namespace

int imapClamped(int value, int a, int b, int c, int d) {
    const int v = std::max(std::min(value, b), a);
    return c + (v - a) * (d - c) / (b - a);
}

WalkResult walk(const Proj& project, const Patterns& patterns, const Slots& slots, const Time& time, Facts& facts) {
    return Walker(project, patterns, slots, time, facts).run();
}

}  // namespace trell::PolyendReader

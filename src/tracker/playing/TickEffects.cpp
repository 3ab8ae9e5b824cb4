/*
 * Turns effect commands into steps on a note's level, pan and bend curves, one per tick while the
 * note sounds. The note itself carries what must last from line to line: its pitch offset, its pan
 * centre and the tick count of each wave. Calls must therefore follow the order of the lines, with
 * the line's plain level and pan changes made first, since tremolo and auto-pan swing around them.
 */
#include "tracker/playing/TickEffects.h"

namespace trell::Tracker {
namespace {

// A full wave at speed 1 takes about 12.4 lines, at speed 4 about 3.1.
constexpr double radiansPerLine = 0.5048357148625732;  // at speed 1

double tickBeat(const TimedLine& line, int tick) { return line.start + tick * line.tick(); }
// Also true of a note that ends exactly where the line starts.
bool endedBefore(const PlayedNote& note, const TimedLine& line) { return !isBefore(line.start, note.end); }
bool outlasts(const PlayedNote& note, const TimedLine& line) { return isBefore(tickBeat(line, line.tpl), note.end); }

// Equals the line's tick count when the note starts after the last tick, so that loops from here
// do nothing.
int firstTick(const PlayedNote& note, const TimedLine& line) {
    int tick = 0;
    while (tick < line.tpl && isBefore(tickBeat(line, tick), note.start)) ++tick;
    return tick;
}

template <class Action>
void forEachSoundingTick(const PlayedNote& note, const TimedLine& line, Action action) {
    for (int tick = firstTick(note, line); tick < line.tpl; ++tick) {
        // Keeps a step from landing ahead of the note's own start.
        const double beat = std::max(note.start, tickBeat(line, tick));
        if (!isBefore(beat, note.end)) return;
        action(tick, beat);
    }
}

// Advances the counter on every call, so it must be called once per sounding tick. The count runs
// on into the next line, which keeps the wave unbroken.
double nextPhase(int& ticksSoFar, Wave wave, const TimedLine& line) {
    return wave.speed * radiansPerLine * ticksSoFar++ / line.tpl;
}

double latestLevel(const PlayedNote& note) { return note.levels.empty() ? note.level : note.levels.back().value; }

// A glide stops at its target: from 1.5 with distance 1 and target 2 it lands on 2. Without a
// target it does nothing.
double slid(double offset, Slide command, double distance, std::optional<double> target) {
    if (command.kind == Slide::Kind::up) return offset + distance;
    if (command.kind == Slide::Kind::down) return offset - distance;
    if (!target) return offset;
    if (command.amount == Slide::instantGlide) return *target;
    return offset < *target ? std::min(offset + distance, *target) : std::max(offset - distance, *target);
}

void putBend(Curve& bends, double beat, double semitones) {
    if (semitones != (bends.empty() ? 0 : bends.back().value)) putStep(bends, beat, semitones);
}

}  // namespace

// Also moves the centre that autopan() swings around.
void setPan(PlayedNote& note, double beat, double pan) {
    note.pans.push_back({beat, pan});
    note.cpan = pan;
}

double levelAt(const PlayedNote& note, double beat) { return lastValueAt(note.levels, beat, note.level); }

// The first tick already moves. From 0.3 with amount -0.5 over 5 ticks the levels are 0.2, 0.1, 0,
// 0, 0.
void fade(PlayedNote& note, const TimedLine& line, double amount) {
    double level = latestLevel(note);
    for (int tick = 0; tick < line.tpl; ++tick) {
        level = std::clamp(level + amount / line.tpl, 0.0, 1.0);
        note.levels.push_back({tickBeat(line, tick), level});
    }
}

void cutNote(PlayedNote& note, const TimedLine& line, Cut cut) {
    if (!note.isOpen()) return;
    if (cut.fifteenths == 0) {
        note.stopAt(tickBeat(line, cut.tick));
    } else {
        // A fraction of the level at which the note was struck, not of its current one: struck at
        // 0.6, a cut of 5 gives 0.2.
        note.levels.push_back({tickBeat(line, cut.tick), note.level * cut.fifteenths / 15});
    }
}

void slide(PlayedNote& note, const TimedLine& line, std::span<const Slide> slides, std::optional<Wave> vibrato) {
    if (endedBefore(note, line)) return;
    // A new note keeps its pitch for a tick, and makes the line's whole slide in the others.
    const int stillTicks = isBefore(note.start, line.start) ? 0 : 1;
    const int firstMoving = std::max(firstTick(note, line), stillTicks);
    const int span = line.tpl - stillTicks;
    const double from = note.off;

    forEachSoundingTick(note, line, [&](int tick, double beat) {
        // Counts moving ticks from 1. A note from an earlier line on a 12-tick line goes from 1/12
        // to 12/12 of the slide; one struck at the line's start stays still on tick 0 and then
        // goes from 1/11 to 11/11.
        const double moved = tick >= firstMoving && span > 0 ? tick - firstMoving + 1 : 0;
        // Each tick starts over from the offset at the line's start, because the distance is the
        // total so far and not a single step.
        note.off = from;
        for (const Slide command : slides) {
            // The test for 0 avoids dividing by a span of 0, which a new note has on a line of one
            // tick.
            note.off = slid(note.off, command, moved == 0 ? 0 : moved * command.amount / (16.0 * span), note.target);
        }
        const double swing = vibrato ? vibrato->depth / 8.0 * std::sin(nextPhase(note.vph, *vibrato, line)) : 0;
        // Vibrato goes into the curve but not into note.off, so the next line slides on from the
        // unswung pitch.
        putBend(note.bends, beat, note.off - swing);
    });
    if (!vibrato && outlasts(note, line) && !note.bends.empty() && note.bends.back().value != note.off) {
        note.bends.push_back({tickBeat(line, line.tpl), note.off});
    }
}

void tremolo(PlayedNote& note, const TimedLine& line, Wave wave) {
    if (endedBefore(note, line)) return;
    // The line's own level changes move the level that the wave swings around.
    auto onLine = note.levels.end();
    while (onLine != note.levels.begin() && !isBefore(std::prev(onLine)->beat, line.start)) --onLine;
    // Copied because the steps are erased next. With them gone, latestLevel() gives the level from
    // before the line.
    const Curve pending(onLine, note.levels.end());
    note.levels.erase(onLine, note.levels.end());

    double base = latestLevel(note);
    auto next = pending.begin();
    forEachSoundingTick(note, line, [&](int, double beat) {
        while (next != pending.end() && !isBefore(beat, next->beat)) base = next++->value;
        // The factor is at most 1, so the wave only lowers the level: depth 15 swings between 0
        // and 1 times the base, depth 3 between 0.4 and 0.6.
        putStep(note.levels, beat, base * (wave.depth / 30.0 * std::cos(nextPhase(note.tph, wave, line)) + 0.5));
    });
    // Picks up a change that came after the last tick and was not reached in the loop.
    if (!pending.empty()) base = pending.back().value;
    // Returns to the plain level, which would otherwise stay where the wave left it.
    if (outlasts(note, line)) note.levels.push_back({tickBeat(line, line.tpl), base});
}

void autopan(PlayedNote& note, const TimedLine& line, Wave wave) {
    if (endedBefore(note, line)) return;
    forEachSoundingTick(note, line, [&](int, double beat) {
        // The swing narrows as the centre nears a side. At centre 0.5, depth 15 swings by 0.5,
        // between 0 and 1; at a centre of 1 or -1 it does not swing.
        const double swing = (1 - std::abs(note.cpan)) * wave.depth * std::sin(nextPhase(note.aph, wave, line)) / 15;
        putStep(note.pans, beat, std::clamp(note.cpan - swing, -1.0, 1.0));
    });
    if (outlasts(note, line)) note.pans.push_back({tickBeat(line, line.tpl), note.cpan});
}

}  // namespace trell::Tracker

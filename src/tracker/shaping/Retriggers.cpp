/*
 * Splits one played note into its strikes. It starts from the whole note; a new strike cuts the
 * last one at its beat and runs to the note's end itself, so that the strikes follow on from one
 * another.
 */
#include "tracker/shaping/Retriggers.h"

namespace trell::Tracker {
namespace {

// By volume code.
constexpr double velocityFactors[] = {1, 1 - 0.03, 1 - 0.06, 1 - 0.12, 1 - 0.25, 1 - 0.5, 2.0 / 3, 0.5,
                                      1, 1 + 0.03, 1 + 0.06, 1 + 0.12, 1 + 0.25, 1 + 0.5, 1.5,     2};

double retrigVelocity(double velocity, int code) {
    if (code < 0 || code >= std::ssize(velocityFactors)) return velocity;
    return std::min(velocity * velocityFactors[code], double{topVelocity});
}

}  // namespace

ClipNotes retrigger(const PlayedNote& note, Record& rec) {
    ClipNotes strikes{{note.start, note.end, note.key, note.velocity()}};
    // Kept unrounded across strikes and lines, so that factors compound exactly: 100 with code 5
    // gives 50, then 25.
    double velocity = note.velocity();
    for (const Retrigger& line : note.retrig) {
        const size_t before = strikes.size();
        const double base = line.onLine ? note.start : line.lineStart;
        // A line counted from the note's start begins at 1, since strike 0 is the note itself;
        // otherwise the line's own start can be a strike.
        for (double count = line.onLine ? 1 : 0;; ++count) {
            const double beat = base + count * line.interval * line.tick;
            if (!isBefore(beat, std::min(line.lineEnd, note.end))) break;
            rec.work.spend(Cost::note);
            if (!isBefore(note.start, beat)) continue;
            velocity = retrigVelocity(velocity, line.volumeCode);
            strikes.back().end = beat;
            strikes.push_back({beat, note.end, note.key, roundedVelocity(velocity)});
        }
        // Only a line that struck the note again was written as repeated notes.
        if (strikes.size() > before)
            rec.inc(keyOf(line.inColumn ? Case::columnRetrigger : Case::retrigger, note.track));
    }
    return strikes;
}

}  // namespace trell::Tracker

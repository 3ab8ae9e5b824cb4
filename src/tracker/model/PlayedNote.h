// A note as a tracker plays it, with all that its commands do to it. Times are beats of the song.
#pragma once

#include <limits>
#include <optional>

#include "base/Numbers.h"
#include "tracker/model/Curve.h"

namespace trell::Tracker {

inline constexpr int keyOfNoteZero = 12;  // the MIDI key of the tracker's C-0
inline constexpr int topKey = 127;
inline constexpr int topVelocity = 127;

inline int roundedVelocity(double velocity) { return clampToInteger(roundHalfUp(velocity), 1, topVelocity); }
inline int velocityOf(double level) { return roundedVelocity(level * topVelocity); }

// A line on which the note is struck again and again.
struct Retrigger {
    double lineStart;
    double lineEnd;
    double tick;
    int interval;    // ticks, 1 or more
    int volumeCode;  // 0 to 15: how each strike changes the velocity
    bool onLine;     // the note starts on this line, and the strikes count from its start
    bool inColumn;   // the note column's own command, not the line's
};

// A line on which the note steps through a chord.
struct ArpeggioLine {
    int lineNumber;  // in the whole timeline
    double lineStart;
    double lineEnd;
    int intervals;  // semitones, one in each hexadecimal digit
    double tick;
};

// A legato change of key. The way there is in the note's bends.
struct Glide {
    double beat;
    int key;
};

struct PlayedNote {
    static constexpr double stillSounding = std::numeric_limits<double>::infinity();

    double start;
    double end = stillSounding;
    int key;       // MIDI
    int inst;      // always one that the song has
    double level;  // at the start, 0 to 1
    int64_t col = 0;
    int track;

    Curve levels;
    std::vector<Retrigger> retrig;
    std::vector<ArpeggioLine> arps;
    Curve bends;  // semitones from `key`
    std::vector<Glide> glides;
    Curve pans;  // -1 to 1
    int voice = 0;
    bool hasPhraseBends = false;  // `bends` is a share of those of the note that played the phrase

    // What the effect commands carry from line to line.
    double off = 0;                // the semitones that slides have reached
    std::optional<double> target;  // where a glide is heading
    int vph = 0;                   // the ticks of vibrato, tremolo and auto-pan so far
    int tph = 0;
    int aph = 0;
    double cpan = 0;  // the pan that auto-pan swings around

    bool isOpen() const { return end == stillSounding; }
    // Ends the note if it is open, though not before its start.
    void stopAt(double beat) {
        if (isOpen()) end = std::max(start, beat);
    }

    int trackerNote() const { return key - keyOfNoteZero; }
    int velocity() const { return velocityOf(level); }
    bool isAudible() const {
        return level > 0 || std::ranges::any_of(levels, [](Step step) { return step.value > 0; });
    }
};

using PlayedNotes = std::vector<PlayedNote>;
// Some of a song's notes, to be changed where they are.
using NoteRefs = std::vector<PlayedNote*>;

}  // namespace trell::Tracker

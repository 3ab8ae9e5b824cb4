// What effect commands do to a note, tick by tick. Each call covers one line.
#pragma once

#include <span>

#include "tracker/model/Notation.h"
#include "tracker/model/PlayedNote.h"
#include "tracker/model/Timeline.h"

namespace trell::Tracker {

struct Slide {
    enum class Kind { up, down, glide };
    static constexpr int instantGlide = 0xFF;

    Kind kind;
    int amount;  // 1/16 semitone for each line
};

// Of vibrato, tremolo and auto-pan. Both are 1 to 15.
struct Wave {
    int speed = 0;
    int depth = 0;
};

void setPan(PlayedNote& note, double beat, double pan);
double levelAt(const PlayedNote& note, double beat);

// Moves the level by the amount over the line, within 0 to 1.
void fade(PlayedNote& note, const TimedLine& line, double amount);
// Acts on an open note only.
void cutNote(PlayedNote& note, const TimedLine& line, Cut cut);

// These leave a note alone that ended before the line.
void slide(PlayedNote& note, const TimedLine& line, std::span<const Slide> slides, std::optional<Wave> vibrato);
void tremolo(PlayedNote& note, const TimedLine& line, Wave wave);
void autopan(PlayedNote& note, const TimedLine& line, Wave wave);

}  // namespace trell::Tracker

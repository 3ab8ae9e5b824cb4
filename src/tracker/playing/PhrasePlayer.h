// Plays a phrase for as long as the note that triggered it is held.
#pragma once

#include <deque>

#include "tracker/model/Notation.h"
#include "tracker/playing/Phrases.h"

namespace trell::Tracker {

// Chance for the probability commands, the same in every run.
class Maybe {
public:
    // From 0 up to 1.
    double draw() {
        state_ = state_ * 6364136223846793005u + 1442695040888963407u;
        return static_cast<double>(state_ >> 11) * 0x1p-53;
    }

private:
    uint64_t state_ = 0x2545F4914F6CDD1D;
};

class PhrasePlayer {
public:
    PhrasePlayer(const TriggeredPhrase& triggered, const PlayedNote& held, Maybe& maybe, Record& rec)
        : triggered_(triggered), held_(held), maybe_(maybe), rec_(rec) {}

    std::deque<PlayedNote>& play(int ticksPerLine);

private:
    struct Commands {
        int delayTicks = 0;
        std::optional<int> probability;  // of 255; 0 plays exactly one of the line's notes
        std::optional<Cut> cut;
    };

    struct Cell {
        int column;
        Entry entry;
        bool plays = true;
    };

    int firstLine() const;
    void phraseLine(const Line& line, const TimedLine& time);
    Commands readCommands(const Line& line);
    std::vector<Cell> readCells(const Line& line);
    void rollDice(std::vector<Cell>& cells, std::optional<int> probability);
    void pickOne(const std::vector<Cell*>& candidates);
    void playCell(const Cell& cell, const TimedLine& time, const Commands& commands);
    PlayedNote* addNote(const Cell& cell, double beat);
    void phraseBends();

    const TriggeredPhrase& triggered_;
    const PlayedNote& held_;
    Maybe& maybe_;
    Record& rec_;
    std::map<int, PlayedNote*> current_;  // by column; may be null
    std::deque<PlayedNote> notes_;
};

}  // namespace trell::Tracker

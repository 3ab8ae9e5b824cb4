// Plays the lines of one sequencer track into notes.
#pragma once

#include <deque>

#include "tracker/playing/CommandReader.h"

namespace trell::Tracker {

// Whether the note keeps sounding under a newer one of its column.
bool ringsOn(const Song& song, const PlayedNote& note);

class TrackPlayer {
public:
    TrackPlayer(const Song& song, int track, Record& rec);

    // `number` counts the lines of the whole timeline.
    void play(const Line& line, const TimedLine& time, int number);
    void silence(double beat);

    // In the order they were struck. Those that nothing ended are still open.
    std::deque<PlayedNote>& notes() { return notes_; }

private:
    struct Column {
        PlayedNote* current = nullptr;
        NoteRefs ringing;
        int instrument = 0;
        const PlayedNote* levelSource = nullptr;  // gives its level to a note without volume and instrument
        std::vector<Slide> slides;                // its own, on this line

        bool isSounding() const { return current && current->isOpen(); }
        void release(double beat);
    };

    enum class Onset { earlier, thisLine };

    // A note column's share of the line.
    struct Cell {
        int column;
        Entry entry;
        EntryCommands commands;
        double beat;
    };

    void playEntry(int column, const NoteColumn& text);
    void adjust(PlayedNote& note, const Cell& cell);
    bool glides(const Column& column, const Cell& cell) const;
    void glide(PlayedNote& note, const Cell& cell);
    void strike(Column& column, const Cell& cell);
    PlayedNote& addNote(Column& column, const Cell& cell, int key);
    void sustain(PlayedNote& note);

    void changeLevel(PlayedNote& note, const Cell& cell);
    std::optional<double> fadeOf(const EntryCommands& commands) const;
    void applyFade(PlayedNote& note, double amount);
    void addRepeats(PlayedNote& note, const EntryCommands& commands, Onset onset = Onset::earlier);
    void renderTicks();
    void payForTicks(size_t commands = 0);

    const Song& song_;
    int track_;
    Record& rec_;
    CommandReader reader_;
    std::vector<Column> columns_;
    std::deque<PlayedNote> notes_;

    // The line being played.
    TimedLine time_{};
    int number_ = 0;
    LineCommands line_;
};

}  // namespace trell::Tracker

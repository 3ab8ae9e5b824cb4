// Reads the commands of one track, line after line. A value of 0 repeats the last one of its kind, so the reader has a
// memory. What the track plays but cannot be carried is counted.
#pragma once

#include "tracker/model/Record.h"
#include "tracker/model/Song.h"
#include "tracker/playing/TickEffects.h"

namespace trell::Tracker {

// From the effect columns: they act on every note of the track.
struct LineCommands {
    std::vector<Slide> slides;
    std::optional<Wave> vibrato;
    std::optional<Wave> tremolo;
    std::optional<Wave> autopan;
    int delayTicks = 0;
    std::optional<int> arpeggio;
    std::optional<int> retrigger;  // a volume code and an interval, one in each digit
    std::optional<Cut> cut;
    std::optional<double> level;
    std::optional<double> fade;
};

// From the volume, panning and sample effect columns: they act on one note column.
struct EntryCommands {
    std::vector<Slide> slides;
    std::optional<int> delayTicks;
    std::optional<int> cutTick;
    std::optional<int> retriggerInterval;
    std::optional<double> fade;
};

class CommandReader {
public:
    CommandReader(const Song& song, int track, Record& rec) : song_(song), track_(track), rec_(rec) {}

    LineCommands readLine(const Line& line, double beat);
    EntryCommands readEntry(int column, const NoteColumn& text, const Entry& entry);

private:
    enum class Side { volume, panning };

    struct SlideMemory {
        int slide = 0;  // up and down share it
        int glide = 0;

        // `letter` is 'U', 'D' or 'G'. True when the line slides.
        bool add(std::vector<Slide>& slides, char letter, int amount);
    };

    struct ColumnMemory {
        int fade = 0;
        SlideMemory volume;
        SlideMemory panning;
        SlideMemory sampleEffect;
    };

    // What a command of an effect column did: played on the notes, read without effect, or not of that kind.
    enum class Reading { played, idle, other };

    bool isPlayedSlide(std::string_view command) const;
    bool carries(std::string_view command) const;
    Reading readMovement(const EffectColumn& column, LineCommands& commands);
    bool readEffect(const EffectColumn& column, double beat, LineCommands& commands);
    void readColumnCommand(ColumnCommand command, Side side, ColumnMemory& memory, EntryCommands& commands);

    const Song& song_;
    int track_;
    Record& rec_;
    SlideMemory slides_;
    int fade_ = 0;
    Wave vibrato_;
    Wave tremolo_;
    Wave autopan_;
    std::map<int, ColumnMemory> columns_;
};

}  // namespace trell::Tracker

// Reading the texts of a line, and the names of the commands that are counted instead of played.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tracker/model/Line.h"

namespace trell::Tracker {

inline constexpr std::string_view noteNames[] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                                 "F#", "G-", "G#", "A-", "A#", "B-"};
inline constexpr int noteOff = -1;
inline constexpr int noNote = -2;

// "C-0" is 0 and "C-4" is 48. Otherwise `noteOff` or `noNote`.
int noteNumber(std::string_view text);

// One or two hexadecimal digits.
int hex(std::string_view text, int fallback);

constexpr int highDigit(int value) { return value / 16; }
constexpr int lowDigit(int value) { return value % 16; }

// A letter and a digit in a volume or panning column: "C4".
struct ColumnCommand {
    char letter;  // upper case
    int value;

    bool operator==(const ColumnCommand&) const = default;
};

std::optional<ColumnCommand> colCmd(std::string_view text);

// "12" sets parameter 2 of device 1.
bool isDeviceCmd(std::string_view command);

// A note column as it is heard.
struct Entry {
    Entry(const NoteColumn& column, const ColumnView& view);

    int note;
    int instrument;               // negative when it names none
    std::optional<double> level;  // 0 to 1
    std::optional<double> pan;    // -1 to 1
    std::optional<ColumnCommand> volumeCommand;
    std::optional<ColumnCommand> panCommand;
    double delay;  // a share of the line
};

// The value of a cut command: at the tick, the note drops to so many fifteenths of its level. 0 ends it.
struct Cut {
    explicit Cut(int value) : fifteenths(highDigit(value)), tick(lowDigit(value)) {}

    int fifteenths;
    int tick;
};

// Stands for the command of a sample effect column in a record key.
inline constexpr const char* sampleEffectCode = "sample fx";

// What the user knows a command as. None for a command that is not in that group.
std::optional<std::string_view> pitchCmds(std::string_view command);
std::optional<std::string_view> otherCmds(std::string_view command);
std::optional<std::string_view> colCmds(std::string_view letters);

}  // namespace trell::Tracker

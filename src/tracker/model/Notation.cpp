/*
 * Turns the texts of a line into numbers and commands, and looks up the wording for commands.
 * Entry's constructor brings the readers together for one note column and leaves out what the view
 * hides. In volume and panning columns, plainValue and colCmd split the texts between them, so one
 * text never gives both a level and a command. Unreadable text gives a fallback or nothing, not an
 * error.
 */
#include "tracker/model/Notation.h"

#include "base/Collections.h"
#include "base/Text.h"

namespace trell::Tracker {
namespace {

using Words = std::pair<std::string_view, std::string_view>;

constexpr Words pitchWords[] = {
    {"0U", "pitch slides up (0U)"},
    {"0D", "pitch slides down (0D)"},
    {"0G", "glides (0G)"},
    {"0V", "vibrato (0V)"},
};

// U, D and G have entries of their own for the panning column, under a leading P, because in the
// volume column they change the pitch.
constexpr Words columnWords[] = {
    {"PU", "panning column U (not measured)"},
    {"PD", "panning column D (not measured)"},
    {"PG", "panning column G (not measured)"},
    {"U", "pitch slides up (volume column U)"},
    {"D", "pitch slides down (volume column D)"},
    {"G", "glides (volume column G)"},
    {"I", "volume fade-ins (I)"},
    {"O", "volume fade-outs (O)"},
    {"B", "play backwards (B)"},
    {"Y", "trigger probability (Y)"},
    {"J", "pan slides (J)"},
    {"K", "pan slides (K)"},
    {"M", "MIDI commands (M)"},
};

constexpr Words otherWords[] = {
    {"0S", "sample offsets (0S)"},
    {"0B", "play backwards (0B)"},
    {"0Y", "trigger probability (0Y)"},
    {"0I", "volume fade-ins (0I)"},
    {"0O", "volume fade-outs (0O)"},
    {"0L", "track volume commands (0L)"},
    {"0P", "track panning commands (0P) on a track whose panning column already has a pan lane"},
    {"0W", "surround width commands (0W)"},
    {"0N", "auto-pan (0N)"},
    {"0E", "envelope positions (0E)"},
    {"0X", "note kills (0X)"},
    {"0Z", "phrase triggers (0Z)"},
    {"0J", "output routing commands (0J)"},
    {"0T", "tremolo commands (0T) that are not an even gate"},
    {"ZG", "groove switches (ZG)"},
};

constexpr std::string_view upperDigits = "0123456789ABCDEF";

// A column holds a level or a pan up to this value, and a command above it.
constexpr int topPlainValue = 0x80;

int digitValue(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    return -1;
}

std::optional<int> plainValue(std::string_view text) {
    // No digits can give -1, so it marks unreadable text. "80" is 128 and passes; "81" is 129 and
    // does not.
    const int value = hex(text, -1);
    return value >= 0 && value <= topPlainValue ? std::optional(value) : std::nullopt;
}

}  // namespace

int noteNumber(std::string_view text) {
    // Must come before the digit test, which would turn "OFF" into no note.
    if (text == "OFF") return noteOff;
    if (text.size() != 3 || text[2] < '0' || text[2] > '9') return noNote;
    const auto name = std::ranges::find(noteNames, text.substr(0, 2));
    if (name == std::end(noteNames)) return noNote;
    // "C#4" is at index 1 in octave 4: 1 + 12 * 4 = 49. The highest, "B-9", gives 119.
    return static_cast<int>(name - std::begin(noteNames)) + 12 * digitValue(text[2]);
}

int hex(std::string_view text, int fallback) {
    if (text.empty() || text.size() > 2) return fallback;
    int value = 0;
    for (const char digit : text) {
        // One bad digit rejects the whole text, so no partial value gets out. "1F" gives 1 * 16 +
        // 15 = 31.
        if (digitValue(digit) < 0) return fallback;
        value = value * 16 + digitValue(digit);
    }
    return value;
}

std::optional<ColumnCommand> colCmd(std::string_view text) {
    // The plain test is needed because some commands are also valid hexadecimal: "C4" reads as
    // 196, above the plain range, and so becomes letter C with value 4, while "40" stays a level
    // or pan. The length test comes first because the second character is read here.
    if (text.size() != 2 || plainValue(text) || digitValue(text[1]) < 0) return std::nullopt;
    return ColumnCommand{upperASCII(text).front(), digitValue(text[1])};
}

bool isDeviceCmd(std::string_view command) {
    // Unlike hex, this takes upper case only. The first digit can't be 0, which keeps commands
    // such as "0A" out.
    return command.size() == 2 && command[0] != '0' && command.find_first_not_of(upperDigits) == command.npos;
}

// Level, pan and commands stay empty when their column is hidden, so a caller can tell "not given"
// from zero. A hidden delay counts as 0; a delay of "80" is half a line.
Entry::Entry(const NoteColumn& column, const ColumnView& view)
    : note(noteNumber(column.note)),
      instrument(hex(column.inst, -1)),
      delay(view.dlyVis ? hex(column.delay, 0) / 256.0 : 0) {
    constexpr int fullLevel = 127;
    constexpr double centre = 0x40;
    if (view.volVis) {
        // "80" is 128 and is capped at 127, so both "7F" and "80" give full level.
        if (const auto value = plainValue(column.vol)) level = std::min(*value, fullLevel) / double{fullLevel};
        volumeCommand = colCmd(column.vol);
    }
    if (view.panVis) {
        // "00" gives -1, "40" gives 0 and "80" gives 1.
        if (const auto value = plainValue(column.pan)) pan = (*value - centre) / centre;
        panCommand = colCmd(column.pan);
    }
}

// The three tables have no key in common, so a command belongs to one group at most.
std::optional<std::string_view> pitchCmds(std::string_view command) { return lookUp(pitchWords, command); }
std::optional<std::string_view> otherCmds(std::string_view command) { return lookUp(otherWords, command); }
std::optional<std::string_view> colCmds(std::string_view letters) { return lookUp(columnWords, letters); }

}  // namespace trell::Tracker

// The lines of patterns and phrases, in the notation that Notation.h reads. An empty text is an empty field.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace trell::Tracker {

struct NoteColumn {
    std::string note;   // "C#4" or "OFF"
    std::string inst;   // this and the rest are hexadecimal
    std::string vol;    // "00" to "80", or a column command
    std::string pan;    // the same; "40" is the centre
    std::string delay;  // in 1/256 of a line
    std::string fxn;    // the sample effect and its value
    std::string fxv;

    bool operator==(const NoteColumn&) const = default;
};

struct EffectColumn {
    std::string command;  // "0A"
    std::string value;

    bool operator==(const EffectColumn&) const = default;
};

struct Line {
    std::vector<std::optional<NoteColumn>> ncs;  // by note column
    std::vector<EffectColumn> ecs;

    bool operator==(const Line&) const = default;
};

// By line index. Empty lines are left out.
using Lines = std::map<int, Line>;

inline constexpr const char* activeState = "Active";

// Which columns of a track or phrase are heard. A hidden column reads as empty.
struct ColumnView {
    int visible = 1;                     // note columns
    std::vector<std::string> colStates;  // a column without one is active
    bool volVis = true;
    bool panVis = true;
    bool dlyVis = true;
    bool sfxVis = true;

    bool plays(int column) const {
        return column < visible && (column >= std::ssize(colStates) || colStates[column] == activeState);
    }

    bool operator==(const ColumnView&) const = default;
};

}  // namespace trell::Tracker

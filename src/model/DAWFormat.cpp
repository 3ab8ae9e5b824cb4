/*
 * Looks up a format's name and beta mark in a table indexed by the enum's value. The table's size
 * comes from the enum, so a new case without a row still compiles, and leaves a null name at the
 * end.
 */
#include "model/DAWFormat.h"

#include "base/Collections.h"
#include "base/Text.h"

namespace trell {
namespace {

struct Naming {
    const char* displayName;
    bool isBeta;
};

// In the order of the cases.
constexpr std::array<Naming, allCases<DAWFormat>().size()> namings{{
    {"Logic Pro", false},
    {"DAWproject", false},
    {"Ableton Live", false},
    {"MIDI file", false},
    {"Elektron project", false},
    {"Reason song", false},
    {"Renoise song", true},
    {"ProTracker module", true},
    {"OctaMED song", true},
    {"FastTracker 2 module", true},
    {"Impulse Tracker module", true},
    {"Scream Tracker 3 module", true},
    {"Polyend Tracker project", true},
}};

// Here at throws std::out_of_range for a value beyond the table.
const Naming& namingOf(DAWFormat format) { return namings.at(static_cast<size_t>(format)); }

}  // namespace

std::string displayName(DAWFormat format) { return namingOf(format).displayName; }
bool isBeta(DAWFormat format) { return namingOf(format).isBeta; }
std::string importLabel(DAWFormat format) { return displayName(format) + (isBeta(format) ? " (Beta)" : ""); }

}  // namespace trell

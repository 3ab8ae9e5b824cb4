#include "model/DAWFormat.h"

#include "base/Collections.h"
#include "base/Text.h"

namespace trell {
namespace {

struct Naming {
    const char* displayName;
    const char* fileExtension;
    bool isBeta;
};

// In the order of the cases.
constexpr std::array<Naming, allCases<DAWFormat>().size()> namings{{
    {"Logic Pro", "logicx", false},
    {"DAWproject", "dawproject", false},
    {"Ableton Live", "als", false},
    {"MIDI file", "mid", false},
    {"Elektron project", "dn2prj", false},
    {"Reason song", "reason", false},
    {"Renoise song", "xrns", true},
    {"ProTracker module", "mod", true},
    {"OctaMED song", "med", true},
    {"FastTracker 2 module", "xm", true},
    {"Impulse Tracker module", "it", true},
    {"Scream Tracker 3 module", "s3m", true},
    {"Polyend Tracker project", "mt", true},
}};

const Naming& namingOf(DAWFormat format) { return namings.at(static_cast<size_t>(format)); }

}  // namespace

std::string displayName(DAWFormat format) { return namingOf(format).displayName; }
std::string fileExtension(DAWFormat format) { return namingOf(format).fileExtension; }
bool isBeta(DAWFormat format) { return namingOf(format).isBeta; }
bool isWritable(DAWFormat format) { return contains(DAWFormats::writable, format); }
std::string importLabel(DAWFormat format) { return displayName(format) + (isBeta(format) ? " (Beta)" : ""); }

std::string DAWFormats::importList() {
    std::vector<std::string> written;
    std::vector<std::string> onlyRead;
    for (const DAWFormat format : writable) written.push_back(displayName(format));
    for (const DAWFormat format : allCases<DAWFormat>()) {
        if (!isWritable(format)) onlyRead.push_back(importLabel(format));
    }
    return join(written, ", ") + "; read only: " + join(onlyRead, ", ");
}

}  // namespace trell

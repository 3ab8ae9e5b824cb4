// The pitch-bend ranges that registered parameter 0 sets on a channel, and the tracks that bend over them.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "model/Project.h"

namespace trell::MIDIFile {

// What data entry set of a channel's pitch-bend range at one beat: its semitones, its cents, or both.
struct RangeEntry {
    std::optional<int> semitones;
    std::optional<int> cents;
};

// By channel, then by beat.
using RangeEntries = std::map<int, std::map<double, RangeEntry>>;

// The ranges that a channel's data entry sets in turn. The semitones and the cents are entered apart, and each holds
// until it is entered again; cents entered alone make a range of their own only where they change it.
std::vector<BendRangeSetting> rangesInTurn(int channel, const std::map<double, RangeEntry>& entries);

// A track bends over the ranges set on the channels it plays, where any track set them.
void giveBendRanges(Project& song, const RangeEntries& entries);

}  // namespace trell::MIDIFile

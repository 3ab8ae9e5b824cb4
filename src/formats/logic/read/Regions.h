// MIDI regions: the sequences, their notes and where the arrange places them.
#pragma once

#include "formats/logic/read/RegionParams.h"
#include "formats/logic/read/Tracks.h"

namespace trell::LogicRead {

struct Placement {
    int marker;   // 0x20 MIDI region, 0x24 audio region
    int track;    // the arrange row
    double tick;  // from the song's start, with the fraction of a tick
    int64_t regionIndex;
    int64_t k;    // an audio region's number within its file
    int64_t seq;  // the sequence whose events hold the placement
    int seqClass;
    std::optional<int64_t> child;
    RegionParams params;
    bool follows;
};

std::vector<Placement> findPlacements(const std::vector<Logic::LRecord>& records);

struct RegionResult {
    std::vector<Placement> placements;
    std::set<int64_t> takeFolders;
};

RegionResult readMidiRegions(const std::vector<Logic::LRecord>& records, const TrackTables& tables, Project& song);

std::optional<int64_t> projectEnd(const std::vector<Logic::LRecord>& records);
std::string chordName(int mask, int root, std::optional<int> bass);
// A region colour, unless it is the track's own.
Color ownColour(std::optional<int> index, const Color& trackColour);

}  // namespace trell::LogicRead

// How a Reason song's rack is wired: its devices, the cables between them, and the mixer channel that each device
// plays through.
#pragma once

#include "formats/reason/read/Song.h"

namespace trell::ReasonReader {

using namespace Reason;

struct Wiring {
    Rack rack;
    std::vector<Cable> cables;                                // in file order
    std::map<int64_t, std::set<int64_t>> neighbours;          // along the cables, both ways
    std::set<int64_t> inserts;                                // of mixer channels
    std::map<std::pair<int64_t, int64_t>, size_t> audioInto;  // the audio cable into a device's socket
    std::optional<int64_t> master;                            // the master section

    // Found along the cables; an insert plays through none of its own.
    std::optional<int64_t> channelOf(int64_t id) const;
    // The effects cabled one after the other from `source` into the mixer channel's input, in the order the sound
    // takes; none unless the row starts at `source`.
    std::vector<int64_t> chainInto(int64_t channel, int64_t source) const;
    // The transport track plays device 0; the master's track holds the master's lanes.
    bool isTransportOrMaster(int64_t device) const { return device == 0 || device == master; }
};

Wiring wire(const Chunks& tree);

}  // namespace trell::ReasonReader

// What a set is made of before a track is written: its returns, scenes, Drum Racks and groove pool.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "model/Project.h"
#include "platform/Xml.h"

namespace trell::AbletonWriter {

// Return tracks by track, and their position.
using ReturnIndex = std::map<Serial, int>;

struct SetPlan {
    std::vector<TrackPtr> returns;  // in the song's order
    ReturnIndex returnIndex;
    // As many scenes as the template, the song or its highest launcher slot needs; at least one.
    int scenes = 1;
    std::set<Serial> racks;           // the drum machines written as Drum Racks
    std::vector<GroovePtr> grooves;   // the set's groove pool: the song's grooves, then any that a clip plays to
    std::map<Serial, int> grooveIds;  // by groove, its place in the pool
};

// The returns, scenes and Drum Racks of the song, once the drum machines that are not written as Drum Racks are split.
// Fails when the song asks for more tracks, scenes or slots than a set is written with.
SetPlan planSet(const Project& song, XmlElement liveSet, std::set<Serial> racks);

}  // namespace trell::AbletonWriter

// The track tree: environment objects and arrange rows, linked to their strips.
#pragma once

#include "formats/logic/read/Routing.h"

namespace trell::LogicRead {

struct EnvObject {
    uint16_t kind = 0;
    std::string name;
    std::optional<int> chan;  // the strip it names, from 1
    Bytes uuid;
};

// A MIDI track's own parameters, which the notes take on.
struct TrackParams {
    int transpose = 0;
    int velocity = 0;
    int delay = 0;  // ticks
    std::optional<double> delayMs;
};

struct TrackTables {
    std::map<int, TrackPtr> rowTracks;  // by row number
    std::map<int, int64_t> rowObjects;  // the object number of each row but the Master's
    std::map<int64_t, EnvObject> objects;
    std::map<int64_t, TrackParams> trackParamsOf;
    std::set<int64_t> noTransposeObjects;
    std::map<int64_t, ChannelPtr> channels;  // by object number
    std::set<Serial> instChannels;
    SendCodes sendCodes;
};

TrackTables readTracks(const std::vector<Logic::LRecord>& records, ChannelFactory& channels, Project& song);

std::optional<TrackParams> trackParams(const Logic::ObjectView& object);

}  // namespace trell::LogicRead

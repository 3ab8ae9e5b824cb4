// Sends, buses and outputs. Logic routes through numbered buses; the model sends to return tracks.
#pragma once

#include "formats/logic/read/Strips.h"

namespace trell::LogicRead {

using SendCodes = std::map<Serial, std::map<int, Send>>;  // by channel, then send slot code

struct Rowless {
    int64_t slot;  // the object's number
    std::string name;
};

struct RoutingInput {
    std::map<size_t, TrackPtr> trackOf;  // by strip index
    std::map<size_t, Rowless> rowless;
    std::map<Serial, TrackPtr> parentOf;
};

struct RoutingResult {
    SendCodes sendCodes;
    std::map<int64_t, ChannelPtr> auxChannels;  // by object number
};

RoutingResult readRouting(const std::vector<Logic::LRecord>& records, RoutingInput input, ChannelFactory& channels,
                          Project& song);

SendMode sendMode(const Logic::SlotView& slot);

}  // namespace trell::LogicRead

// What the sends and automation stages receive from the track plan: the outputs and sends of the written tracks
// that reach a stack's or return's bus, and the tracks whose automation lanes are written.
#pragma once

#include "formats/logic/write/Automation.h"
#include "formats/logic/write/StackLayer.h"

namespace trell::Logic {

// A written track with automation, under its written name ("Stereo Out" for the master).
struct LaneRow {
    std::string name;
    ChannelPtr channel;
    TrackPtr track;                   // none for the master
    std::map<Serial, int> sendSlots;  // the send slot, from 0, of each send target track as the sends were written
};

struct RoutingInputs {
    std::vector<std::pair<std::string, int64_t>> outputs;  // track name to bus
    std::vector<std::pair<std::string, std::vector<LogicExtras::SendSpec>>> sends;
    std::vector<LaneRow> lanes;
    LogicAutomation::LanesLeftOut leftOut;  // the lanes of folder stacks
    std::vector<std::string> lost;          // the sends past those a strip holds
};

// Warns about every output, send and lane that cannot be written.
RoutingInputs routingInputs(const TrackPlan& plan, const StackLayer& layer, const LogicExtras::Warn& warn);

// The master's lanes join the rows; a track that is not written has its lanes warned about.
void addMasterLanes(std::vector<LaneRow>& lanes, const Project& song, const TrackPlan& plan,
                    const LogicExtras::Warn& warn);

}  // namespace trell::Logic

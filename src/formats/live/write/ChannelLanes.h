// A channel's automation lanes, written as the envelopes of its track: those of its mixer, its sends and the
// parameters of its devices.
#pragma once

#include "formats/live/write/DeviceWriter.h"
#include "formats/live/write/SetPlan.h"
#include "formats/live/write/SetShared.h"
#include "formats/live/write/TrackEnvelopes.h"

namespace trell::AbletonWriter {

class ChannelLanes {
public:
    // The lanes of a lane's device that is not written, and the MIDI controller lanes, which clips hold, are not
    // written here.
    void write(XmlElement track, XmlElement mixer, const Channel& channel, const ReturnIndex& returns,
               const DeviceMap& devices, SetShared& set);

    // The lanes and points written.
    const Counts& counts() const { return counts_; }

private:
    TrackEnvelopes envelopes_;
    Counts counts_;
};

}  // namespace trell::AbletonWriter

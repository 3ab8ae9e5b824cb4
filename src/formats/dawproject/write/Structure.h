// The structure of a DAWproject document: the song's tracks nested as in the song, each rendered sampler track after
// its audio companion, the returns added in front of send targets that are no returns, and the master last; each
// with its channel, routed to its output.
#pragma once

#include "formats/dawproject/write/Devices.h"

namespace trell::DAWprojectWriter {

// A written channel element and the channel it stands for.
using WrittenChannel = std::pair<XmlElement, const Channel*>;

// What the structure made: where the other stages find each track and channel, and its record entries.
struct Structure {
    std::map<Serial, std::string> trackIDs, channelIDs;  // by track
    std::string masterTrackID;
    std::vector<WrittenChannel> channels;     // in the order written, the master first
    std::map<Serial, TrackPtr> addedReturns;  // by send target
    ExtValue::Object helpers;                 // send_routes: the added returns, by track id
    ExtValue::Object samplerAudio, drumPads;  // by track id
};

// Appends `Structure` to the project element, each channel's devices written by `devices`, and enters the ids of the
// channels' parameters.
Structure writeStructure(XmlElement project, Project& song, const Plan& plan, Ids& ids, DeviceWriter& devices,
                         ParameterIds& parameters);

}  // namespace trell::DAWprojectWriter

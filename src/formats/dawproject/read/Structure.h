// The structure of a DAWproject document: its tracks, their channels with devices and parameters, the sends and the
// channels' outputs, settled once every channel is known.
#pragma once

#include <set>

#include "devices/stock/DAWprojectDevices.h"
#include "formats/dawproject/read/Media.h"
#include "model/Project.h"
#include "platform/Xml.h"

namespace trell::DAWprojectReader {

// What an automation lane aimed at a parameter element drives.
struct ParamInfo {
    AutoKind kind;
    ChannelPtr ch;
    TrackPtr send;
    PluginPtr plugin;
    std::string paramID;
    std::string name;
    std::string unit;
    std::optional<double> lo, hi;
    std::optional<double> value;
};

using TrackIds = std::map<std::string, TrackPtr>;  // by `Track` element id
using SendIds = std::map<std::string, Send*>;      // into the channels' send lists, which no longer change

struct Structure {
    TrackIds trackById;
    std::map<std::string, ParamInfo> params;  // by parameter element id
    SendIds sendIDs;
    int64_t unreadableStates = 0;  // plug-in states missing from the archive or unreadable
};

// The tracks and the master channel onto the song.
Structure readStructure(XmlElement root, const ZipReader& zip, ArchiveMedia& media, Project& song);

// The reading of the structure; its channels and devices are read by Channels.cpp.
class StructureReader {
public:
    StructureReader(XmlElement root, const ZipReader& zip, ArchiveMedia& media, Project& song)
        : root_(root), zip_(zip), media_(media), song_(song) {}

    Structure read() &&;

private:
    TrackPtr track(XmlElement element, const std::string& parentCid);
    StackKind stackKind(XmlElement element, XmlElement channelElement, const Track& track);
    void resolveSends();
    void resolveOutputs();

    ChannelPtr channel(XmlElement element);
    PluginPtr device(XmlElement element, const ChannelPtr& channel);

    // A send met while reading a channel: the model channel, the `Send` element and the id of the channel holding it.
    struct PendingSend {
        ChannelPtr channel;
        XmlElement element;
        std::string ownID;
    };
    // A track, its channel's destination id, and the channel id of the track it is nested in (empty at the top).
    struct Destination {
        TrackPtr track;
        std::string destination;
        std::string parentCid;
    };

    XmlElement root_;
    const ZipReader& zip_;
    ArchiveMedia& media_;
    Project& song_;
    std::map<std::string, TrackPtr> chanTrack_;  // by channel id, the track that holds the channel
    std::vector<PendingSend> pendingSends_;
    std::vector<Destination> dests_;
    std::optional<std::set<std::string>> routedIDs_;  // every destination named, once a group asks
    Structure made_;
};

}  // namespace trell::DAWprojectReader

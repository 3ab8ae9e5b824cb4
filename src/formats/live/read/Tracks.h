// Reading a set's tracks: kinds, names, channels, clips, sends, outputs, MIDI inputs and group nesting.
#pragma once

#include "formats/live/read/Clips.h"
#include "formats/live/read/Devices.h"
#include "formats/live/read/Envelopes.h"
#include "model/Project.h"

namespace trell::AbletonReader {

// A channel: its mixer, its devices and their lanes.
ChannelPtr readChannel(XmlElement track, bool isMaster, DeviceReader& deviceReader, EnvelopeReader& envelopes);

// What reading a track asks of the readers of its parts.
struct TrackParts {
    DeviceReader& devices;
    EnvelopeReader& envelopes;
    ClipReader& clips;
};

struct TrackEntry {
    TrackPtr track;
    XmlElement element;
    EnvelopeIndex envelopes;  // kept from reading the channel for reading the sends
};

// The tracks of a set in the order it holds them, before they are nested.
struct SetTracks {
    std::vector<TrackEntry> tracks;
    std::vector<TrackPtr> returns;
    std::map<std::string, TrackPtr, std::less<>> byId;
    int unmappedLanes = 0;  // of the Drum Racks' own devices, which the pads do not carry
    int takeClips = 0;      // on take lanes, which are not read
};

SetTracks readTracks(XmlElement liveSet, const TrackParts& parts, Project& song);
// The sends onto the tracks' channels; gives the envelopes of the tracks whose targets no lane took.
int readSends(SetTracks& tracks, EnvelopeReader& envelopes);
// Gives how many tracks play to the audio interface's own outputs.
int readOutputs(const SetTracks& tracks, Project& song);
// Each track's audio and MIDI input.
void readInputs(const SetTracks& tracks, Project& song);
// The tracks that key the devices' side-chains.
void readSideChains(const SetTracks& tracks, DeviceReader& devices, Project& song);
// The tracks into their groups, and the top level onto the song.
void nestTracks(const SetTracks& tracks, Project& song);

}  // namespace trell::AbletonReader

// Reading a set's tracks: kinds, names, channels, clips, sends, outputs, MIDI inputs and group nesting.
#pragma once

#include "formats/live/read/Clips.h"
#include "formats/live/read/Devices.h"
#include "formats/live/read/Envelopes.h"
#include "model/Project.h"

namespace trell::AbletonReader {

// A channel: its mixer, its devices and their lanes.
ChannelPtr readChannel(XmlElement track, bool isMaster, DeviceReader& deviceReader, EnvelopeReader& envelopes);

// What reading a track asks of the readers of its parts, and of the song.
struct TrackParts {
    DeviceReader& devices;
    EnvelopeReader& envelopes;
    ClipReader& clips;
    int sampleRate;                      // the song's, at which delays in samples are measured
    std::vector<std::string>& warnings;  // the song's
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
    int slotCount = 0;      // one past the last launcher slot that holds a clip, on any track or pad
};

SetTracks readTracks(XmlElement liveSet, const TrackParts& parts);
// The sends onto the tracks' channels; gives the envelopes of the tracks whose targets no lane took.
int readSends(SetTracks& tracks, EnvelopeReader& envelopes);
// The outputs onto the tracks' channels; gives how many tracks play to the audio interface's own outputs.
int readOutputs(const SetTracks& tracks, std::vector<std::string>& warnings);
// Each track's audio and MIDI input, onto the track.
void readInputs(const SetTracks& tracks, std::vector<std::string>& warnings);
// The tracks that key the devices' side-chains, onto the devices.
void readSideChains(const SetTracks& tracks, DeviceReader& devices, std::vector<std::string>& warnings);
// The tracks into their groups; gives the top level.
std::vector<TrackPtr> nestTracks(const SetTracks& tracks);

}  // namespace trell::AbletonReader

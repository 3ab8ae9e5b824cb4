// The Main Mixer as read: the returns that the master section's FX sends feed, the master's level and inserts, each
// track's channel strip, and the lanes of the mixer.
#pragma once

#include "formats/reason/read/Wiring.h"

namespace trell::ReasonReader {

// A return track and the FX send slot that feeds it.
struct Return {
    int slot;
    TrackPtr track;
};
using Returns = std::vector<Return>;

// The returns, in the order their slots are claimed, and the master's level and inserts onto the song's master.
Returns readMasterAndReturns(const Wiring& wiring, Project& song);

// A mixer channel's fader, pan, mute, solo, inserts and sends onto a track.
// The channel `id` that `source` plays through; its inserts are those it holds or those cabled in a row before it.
void applyChannel(Track& track, int64_t id, int64_t source, const Wiring& wiring, const Returns& returns,
                  Project& song);

// The lanes of the mixer's level, pan and mute onto the tracks that took their channels, and of the master level onto
// the master; the tempo lane is the song's already. How many lanes were carried by none.
int readMixerAutomation(const Sequencer& sequencer, const Wiring& wiring,
                        const std::map<int64_t, TrackPtr>& channelTracks, const AutoLane* tempoLane,
                        std::optional<int64_t> songEnd, Project& song);

// The song's tracks: those of the sequencer in their folders, then the returns by slot.
void placeTracks(std::vector<TrackPtr> top, Returns returns, Project& song);

}  // namespace trell::ReasonReader

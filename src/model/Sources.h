// Where a track or a device takes its input from.
#pragma once

#include <memory>
#include <string>

#include "model/Entity.h"

namespace trell {

// Where on a track a signal is taken: as it comes into the effects, as it leaves them, or after the mixer.
enum class TrackTap { beforeEffects, afterEffects, afterMixer };

// The audio that a track records and plays of its input, or that keys a device: from the audio interface, from
// another track, from the main output (where `tap` says where on it), or from none.
struct AudioSource {
    enum class From { none, interface, track, main };
    From from = From::interface;
    int firstInput = 0;  // of the interface, from 0
    bool stereo = true;  // the pair from `firstInput`, else that input alone
    std::weak_ptr<Track> track;
    TrackTap tap = TrackTap::afterEffects;

    static AudioSource none() { return {.from = From::none}; }
    static AudioSource ofTrack(std::weak_ptr<Track> track, TrackTap tap) {
        return {.from = From::track, .track = std::move(track), .tap = tap};
    }
};

// The MIDI that a track takes from outside the song; from another track it is `Track::midiFrom`.
struct MidiSource {
    bool none = false;  // it takes none
    std::string port;   // empty is every port
    int channel = 0;    // 1 to 16; 0 is every channel
};

}  // namespace trell

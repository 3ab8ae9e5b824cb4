// The MIDI outputs of this computer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trell::ExternalInst {

struct Endpoint {
    std::string device;
    std::string port;
    int64_t uid = 0;

    bool operator==(const Endpoint&) const = default;
};

struct MIDIDestination {
    std::string displayName;
    Endpoint endpoint;
};

// Those that TRELL_MIDI_DESTINATIONS lists, as a JSON array of [display name, device, port, identifier].
std::vector<MIDIDestination> midiDestinations();

}  // namespace trell::ExternalInst

// Drum Racks: a MIDI track whose instrument is one becomes a drum-machine group with a track for each pad.
#pragma once

#include "formats/live/read/Devices.h"

namespace trell::AbletonReader::DrumRack {

// The track's Drum Rack, when only Live's MIDI effects stand before it.
XmlElement drumDevice(XmlElement track);

// Dissolves the one-chain Drum Racks that pass the played note on, and gives the note played after them.
struct Unwrapped {
    std::vector<XmlElement> devices;
    int play;
};
Unwrapped unwrap(const std::vector<XmlElement>& devices, int play, const Warn& warn, const std::string& where);

// Gives each nested group copies of the group's MIDI clips with the notes that its pads answer to.
void feedSubgroups(Track& group);

// A mixer parameter's `Manual` value, else the fallback.
double param(XmlElement element, std::string_view name, double fallback);

}  // namespace trell::AbletonReader::DrumRack

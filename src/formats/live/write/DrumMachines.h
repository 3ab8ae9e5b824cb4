// Which drum machines of the song become Drum Racks.
#pragma once

#include <set>

#include "base/Restore.h"
#include "formats/live/write/LivePresets.h"
#include "model/Project.h"

namespace trell::AbletonWriter {

// A group, not a folder, with a pad among its children, or one that sums its chains with a nested drum machine among
// them.
bool isDrumMachine(const Track& track);

// Fills `racks` with the drum machines that become Drum Racks, warns for each one that stays a group of pad tracks,
// and gives the pads of those their notes. The result puts the song back.
Restore decideDrumRacks(Project& song, LivePresets& presets, bool drumTracks, std::set<Serial>& racks);

}  // namespace trell::AbletonWriter

// Which drum machines of the song become Drum Racks.
#pragma once

#include <functional>

#include "formats/live/write/Writer.h"

namespace trell::AbletonWriter {

// A group, not a folder, with a pad or a nested drum machine among its children.
bool isDrumMachine(const Track& track);

// Why the group cannot be one Drum Rack track; none when it can.
std::optional<std::string> rackProblem(const Track& group);

// Fills the writer's `racks` and warns for each drum machine that stays a group of pad tracks. The result undoes what
// was changed in the song for the write.
std::function<void()> decideDrumRacks(W& writer, bool drumTracks);

}  // namespace trell::AbletonWriter

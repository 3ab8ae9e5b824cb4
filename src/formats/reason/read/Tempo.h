// A Reason song's tempo, meter and length, and the transport track's tempo lane.
#pragma once

#include "formats/reason/read/Song.h"

namespace trell::ReasonReader {

using namespace Reason;

// The song's length in ticks, where the song says.
std::optional<int64_t> readTempoAndMeter(const Chunks& tree, Project& song);

// The tempo lane of the transport track becomes the song's tempo; that lane, or none.
const AutoLane* readTempoLane(const Sequencer& sequencer, std::optional<int64_t> songEnd, Project& song);

}  // namespace trell::ReasonReader

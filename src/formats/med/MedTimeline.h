// Lays an OctaMED song out in time, the way its player walks the play order.
#pragma once

#include "formats/med/MedFile.h"
#include "tracker/model/Timeline.h"

namespace trell::MEDReader {

inline constexpr int64_t mostLines = 200'000;

int linesPerBeat(const Med& med);
// The tempo at which a beat lasts `linesPerBeat` lines of `ticks` ticks.
double lineBPM(const Med& med, int tempo, int ticks);
// The non-empty commands of a row as (track, command, argument), each cell's main command first.
std::vector<std::array<int, 3>> cmdsOf(const Block& block, int row);
// Ticks per line at the start.
int firstTicks(const Med& med);

Tracker::Timeline timeline(const Med& med);

}  // namespace trell::MEDReader

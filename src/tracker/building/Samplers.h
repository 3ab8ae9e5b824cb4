// The instrument at the head of each track that plays notes.
#pragma once

#include "tracker/building/Zones.h"

namespace trell::Tracker {

// A sampler or an external instrument. What gets neither is recorded.
void addSamplers(const Song& song, const PlayedNotes& notes, const ZonesByInstrument& zones, Record& rec);

}  // namespace trell::Tracker

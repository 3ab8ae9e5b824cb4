// The facts of a Renoise song that no target holds.
#pragma once

#include "model/ExtValue.h"
#include "tracker/model/Song.h"
#include "tracker/model/Timeline.h"

namespace trell::RenoiseReader {

ExtValue buildExt(const Tracker::Song& song, const Tracker::Timeline& timeline);

}  // namespace trell::RenoiseReader

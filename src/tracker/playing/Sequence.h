// Lays a song's sequence out in beats, following the timing commands of its lines.
#pragma once

#include "base/Limits.h"
#include "tracker/model/Song.h"
#include "tracker/model/Timeline.h"

namespace trell::Tracker {

Timeline timeline(const Song& song, Budget& work);

}  // namespace trell::Tracker

// Reads FastTracker 2 modules (.xm) into the module model.
#pragma once

#include "formats/module/Buf.h"
#include "formats/module/Module.h"

namespace trell::XMReader {

TrackerSong::Module parse(ByteView bytes);

// A volume-column byte: the volume it sets (or -1) and its commands.
std::pair<int, std::vector<TrackerSong::Cmd>> volume(int byte);

// An effect number (0 to 35 for "0" to "Z") and its parameter.
std::vector<TrackerSong::Cmd> effect(int number, int p);

// None when the envelope is off or has no points.
std::optional<TrackerSong::Env> envelope(const TrackerSong::Buf& buf, int64_t points, int count, int type, int sustain);

}  // namespace trell::XMReader

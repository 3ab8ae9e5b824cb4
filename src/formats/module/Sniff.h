// Telling the three module formats apart by their first bytes. Format detection asks it before anything is read.
#pragma once

#include <optional>
#include <string>

#include "base/Bytes.h"

namespace trell::TrackerSong {

// "xm", "it" or "s3m", from at most the first 64 bytes.
std::optional<std::string> sniff(ByteView bytes);

}  // namespace trell::TrackerSong

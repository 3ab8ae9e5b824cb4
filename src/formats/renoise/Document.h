// The song document, Song.xml, as a tracker song.
#pragma once

#include "base/Bytes.h"
#include "tracker/model/Song.h"

namespace trell::RenoiseReader {

// Fails only on bytes that are no XML document.
Tracker::Song parse(DecodedBytes document);

}  // namespace trell::RenoiseReader

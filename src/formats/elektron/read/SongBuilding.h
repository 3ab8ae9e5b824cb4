// The song that the decoded project plays: which patterns are laid out, and the tracks, clips and tempo they give.
#pragma once

#include "formats/elektron/read/Samplers.h"

namespace trell::ElektronReader {

// The first song that plays a pattern with trigs; none when there is no such song.
const Song* chosenSong(const Decoded& project);

// The title that a kit track shows: its name, or its sample's stem where the name is a default one.
std::string soundTitle(const KitTrack& track);

}  // namespace trell::ElektronReader

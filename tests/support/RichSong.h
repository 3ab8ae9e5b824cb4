// One song that holds a little of everything a song can hold, for the writers' round trips, and a text of a song
// that two songs must share to be equal.
#pragma once

#include "model/Project.h"

namespace trell {

// Groups, a return, pre-fader sends, curved and held lanes, warped and plain audio, launcher clips, drum pads,
// built-in, plug-in and external devices. Its audio files are written into `folder`.
Project richSong(const Path& folder);

// One line for each fact of the song, in the song's order. Leaves out what no song file stores as such: the song's
// name and source, the files' folders, lane sources, and the vendor, id and application of built-in devices.
std::string songText(const Project& song);

}  // namespace trell

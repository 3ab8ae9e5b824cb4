// A plain MIDI note on the song's timeline, before it is put into a clip.
#pragma once

#include <vector>

namespace trell::Tracker {

struct ClipNote {
    double start;
    double end;
    int key;
    int velocity;
};

using ClipNotes = std::vector<ClipNote>;

}  // namespace trell::Tracker

// What the write settles before it touches anything: whether the song fits Logic's range, and track names that Logic
// can hold.
#pragma once

#include <string>
#include <vector>

#include "model/Project.h"

namespace trell::LogicWriter {

// Whether any position of the song lies past what Logic can hold.
bool beyondLogic(const Project& song);
inline constexpr double mostBeats = 1000000;

// Each restores what the write changed in the song, at every exit.
struct TrackRename {
    TrackPtr track;
    std::string previous;
};

// The tracks whose names hold characters beyond Latin-1 get "?" for them, with a warning for each.
std::vector<TrackRename> latin1TrackNames(Project& song);

}  // namespace trell::LogicWriter

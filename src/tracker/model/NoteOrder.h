// Notes in time order, and which of them sound together.
#pragma once

#include <map>

#include "tracker/model/PlayedNote.h"

namespace trell::Tracker {

// The notes that share a key, in their order.
template <class Key>
auto groupNotes(PlayedNotes& notes, Key key) {
    std::map<std::remove_cvref_t<std::invoke_result_t<Key, PlayedNote&>>, NoteRefs> groups;
    for (PlayedNote& note : notes) groups[std::invoke(key, note)].push_back(&note);
    return groups;
}

NoteRefs byStartColumn(NoteRefs notes);
NoteRefs byStartEnd(NoteRefs notes);

// Of notes in the order of their starts: whether one starts before the one ahead of it has ended.
bool neighboursOverlap(const NoteRefs& sorted);

// Tells for each note in turn whether another, audible one overlaps it. A note may be shortened once it has been asked
// about, and later ones are then tested against its new end.
class OverlapSweep {
public:
    // The notes are in the order of their starts, and outlive the sweep.
    explicit OverlapSweep(const NoteRefs& sorted);

    // Positions must be asked about in ascending order.
    bool isOverlapped(size_t position);

private:
    const NoteRefs& notes_;
    std::vector<size_t> nextAudible_;  // from each position on
    std::vector<double> latestEnd_;    // of the audible notes before each position reached so far
};

}  // namespace trell::Tracker

/*
 * Sorts lists of note pointers and finds notes that sound together. The sorts reorder the pointers
 * and leave the notes in place. The overlap tests need lists sorted by start, and notes that
 * merely touch don't overlap.
 */
#include "tracker/model/NoteOrder.h"

#include "base/Collections.h"

namespace trell::Tracker {

NoteRefs byStartColumn(NoteRefs notes) {
    sortBy(notes, [](const PlayedNote* note) { return std::pair(note->start, note->col); });
    return notes;
}

NoteRefs byStartEnd(NoteRefs notes) {
    sortBy(notes, [](const PlayedNote* note) { return std::pair(note->start, note->end); });
    return notes;
}

// Neighbours are enough: a note that reaches past a later start also reaches past every start
// between. Silent notes count here.
bool neighboursOverlap(const NoteRefs& sorted) {
    const auto overlap = [](const PlayedNote* first, const PlayedNote* next) {
        return isBefore(next->start, first->end);
    };
    return std::ranges::adjacent_find(sorted, overlap) != sorted.end();
}

OverlapSweep::OverlapSweep(const NoteRefs& sorted)
    : notes_(sorted), nextAudible_(sorted.size() + 1, sorted.size()), latestEnd_{-PlayedNote::stillSounding} {
    // Filled from the back, with the list's size as the end mark. Audible, silent, audible gives
    // 0, 2, 2, 3.
    for (size_t i = sorted.size(); i-- > 0;) nextAudible_[i] = sorted[i]->isAudible() ? i : nextAudible_[i + 1];
}

bool OverlapSweep::isOverlapped(size_t position) {
    // Ends are read only now, so that a note shortened after its own turn counts with its new end.
    // Once stored, a maximum is not revised.
    for (size_t i = latestEnd_.size() - 1; i < position; ++i) {
        latestEnd_.push_back(nextAudible_[i] == i ? std::max(latestEnd_.back(), notes_[i]->end) : latestEnd_.back());
    }
    const PlayedNote& note = *notes_[position];
    const auto startsInTime = [&](const PlayedNote* other) { return isBefore(other->start, note.end); };
    const size_t candidates = std::ranges::partition_point(notes_, startsInTime) - notes_.begin();

    // The smaller index matters for a note without length, where earlier notes in the list may not
    // start before its end.
    if (isBefore(note.start, latestEnd_[std::min(position, candidates)])) return true;
    for (size_t i = nextAudible_[position + 1]; i < candidates; i = nextAudible_[i + 1]) {
        if (isBefore(note.start, notes_[i]->end)) return true;
    }
    return false;
}

}  // namespace trell::Tracker

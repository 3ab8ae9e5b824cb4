// Writes instrument phrases out as ordinary notes, since no target has phrases.
#pragma once

#include "tracker/model/PlayedNote.h"
#include "tracker/model/Record.h"
#include "tracker/model/Song.h"
#include "tracker/model/Timeline.h"

namespace trell::Tracker {

struct TriggeredPhrase {
    const Phrase* phrase;
    Trigger trigger;
    int lo;  // the tracker notes that play it
    int hi;
};

std::optional<TriggeredPhrase> phraseFor(const Song& song, const PlayedNote& note);

// Whether the note has retriggers, arpeggios or level changes, none of which reach the notes of its phrase.
inline bool hasNoteEffects(const PlayedNote& note) {
    return !note.retrig.empty() || !note.arps.empty() || !note.levels.empty();
}

// Each note that plays a phrase is replaced by the phrase's notes. Chance decides the same way every time.
PlayedNotes expandPhrases(const Song& song, const Timeline& timeline, PlayedNotes notes, Record& rec);

}  // namespace trell::Tracker

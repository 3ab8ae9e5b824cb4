/*
 * Decides for each note whether its instrument plays a phrase, and if so puts the notes from a
 * PhrasePlayer in its place; other notes pass through unchanged. One source of chance serves the
 * whole song, so the order of the notes affects which phrase notes are played.
 */
#include "tracker/playing/Phrases.h"

#include "tracker/playing/PhrasePlayer.h"

namespace trell::Tracker {
namespace {

bool playsPhrases(const Instrument& instrument) {
    return instrument.phraseMode != PhraseMode::off && !instrument.phraseList.empty();
}

// Finds the last line begun by the beat, which relies on slots and lines being sorted by start. If
// no line of the latest slot has begun, earlier slots are tried, and before the first line the
// song's own setting holds.
int ticksPerLineAt(const Song& song, const Timeline& timeline, double beat) {
    const auto hasStarted = [&](const auto& part) { return !isBefore(beat, part.start); };
    for (auto slot = std::ranges::partition_point(timeline.slots, hasStarted); slot != timeline.slots.begin();) {
        --slot;
        const auto next = std::ranges::partition_point(slot->lines, hasStarted);
        if (next != slot->lines.begin()) return std::prev(next)->tpl;
    }
    return song.tpl;
}

}  // namespace

std::optional<TriggeredPhrase> phraseFor(const Song& song, const PlayedNote& note) {
    const Instrument& instrument = song.instruments[note.inst];
    const auto resolved = [&](const PhraseMap& map) -> std::optional<TriggeredPhrase> {
        if (map.phrase < 0 || map.phrase >= std::ssize(instrument.phraseList)) return std::nullopt;
        const Phrase& phrase = instrument.phraseList[map.phrase];
        // The key map's trigger comes first, then the phrase's, then the defaults.
        return TriggeredPhrase{&phrase, map.trigger.value_or(phrase.trigger.value_or(Trigger{})), map.lo, map.hi};
    };
    if (instrument.phraseMode == PhraseMode::selective) return resolved({.phrase = instrument.phraseSelected});
    if (instrument.phraseMode != PhraseMode::keymap) return std::nullopt;
    // The first map that covers the note and names an existing phrase wins. One with a bad phrase
    // index does not block those after it.
    for (const PhraseMap& map : instrument.phraseMaps) {
        if (note.trackerNote() < map.lo || note.trackerNote() > map.hi) continue;
        if (auto found = resolved(map)) return found;
    }
    return std::nullopt;
}

PlayedNotes expandPhrases(const Song& song, const Timeline& timeline, PlayedNotes notes, Record& rec) {
    if (std::ranges::none_of(song.instruments, playsPhrases)) return notes;
    Maybe maybe;
    PlayedNotes result;
    for (PlayedNote& note : notes) {
        rec.work.spend(song.instruments[note.inst].phraseMaps.size());
        const auto triggered = phraseFor(song, note);
        if (!triggered) {
            result.push_back(std::move(note));
            continue;
        }
        rec.inc(keyOf(Case::phraseNotes, note.track, note.inst));
        if (hasNoteEffects(note)) rec.inc(keyOf(Case::phraseEffects, note.track));
        // The player keeps references to the note and the triggered phrase, so both must outlive
        // it.
        PhrasePlayer player(*triggered, note, maybe, rec);
        std::ranges::move(player.play(ticksPerLineAt(song, timeline, note.start)), std::back_inserter(result));
    }
    return result;
}

}  // namespace trell::Tracker

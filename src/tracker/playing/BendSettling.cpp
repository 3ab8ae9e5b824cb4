/*
 * Finds the notes whose pitch curve cannot stay, because they have an arpeggio or overlap another
 * note of the same track and instrument, and takes the curve away. Where no phrase is found for
 * such a note, it is cut at its first glide and a piece is made for each glide. The notes are
 * changed in place first; the pieces are merged into a new list at the end.
 */
#include "tracker/playing/BendSettling.h"

#include "tracker/model/NoteOrder.h"
#include "tracker/playing/Phrases.h"

namespace trell::Tracker {
namespace {

template <class Repeat>
std::vector<Repeat> startingWithin(std::vector<Repeat> repeats, double from, double to) {
    // The start counts and the end does not, so a line on the border of two pieces goes to the
    // later one only.
    std::erase_if(repeats,
                  [&](const Repeat& line) { return isBefore(line.lineStart, from) || !isBefore(line.lineStart, to); });
    // Erasing keeps the capacity of the full copy, which every piece would otherwise hold on to.
    repeats.shrink_to_fit();
    return repeats;
}

PlayedNote pieceOf(const PlayedNote& note, Glide glide, double end) {
    PlayedNote piece{.start = glide.beat,
                     .end = std::max(glide.beat, end),
                     .key = glide.key,
                     .inst = note.inst,
                     .level = 1,
                     .col = note.col,
                     .track = note.track,
                     .levels = stepsBetween(note.levels, glide.beat, end),
                     .retrig = startingWithin(note.retrig, glide.beat, end),
                     .arps = startingWithin(note.arps, glide.beat, end),
                     .pans = {{glide.beat, CurveCursor(note.pans).valueAt(glide.beat)}}};
    // A level step on the glide's own beat becomes the starting level of the piece.
    for (const auto [beat, level] : note.levels) {
        if (sameBeat(beat, glide.beat)) piece.level = level;
    }
    append(piece.pans, stepsBetween(note.pans, glide.beat, end));
    return piece;
}

// Ends the note at its first glide, and returns a note for each glide.
PlayedNotes unglide(PlayedNote& note, Budget& work) {
    const std::vector<Glide> glides = std::exchange(note.glides, {});
    if (glides.empty()) return {};
    work.spend(glides.size() * (note.levels.size() + note.pans.size() + note.retrig.size() + note.arps.size()));
    PlayedNotes pieces;
    for (size_t i = 0; i < glides.size(); ++i) {
        // A note from 0 to 8 with glides at 2 and 5 gives pieces from 2 to 5 and from 5 to 8, and
        // itself ends at 2. The pieces must be made before the note is trimmed below, as they read
        // its old end and lists.
        pieces.push_back(pieceOf(note, glides[i], i + 1 < glides.size() ? glides[i + 1].beat : note.end));
    }
    constexpr double always = -PlayedNote::stillSounding;
    const double cut = glides.front().beat;
    note.end = std::max(cut, note.start);
    note.levels = stepsBetween(note.levels, always, cut);
    note.retrig = startingWithin(note.retrig, always, cut);
    note.arps = startingWithin(note.arps, always, cut);
    return pieces;
}

// Returns the notes that were split off.
PlayedNotes settle(const Song& song, PlayedNote& note, Record& rec) {
    note.bends.clear();
    // With a phrase the note stays whole and its glides are dropped without pieces.
    if (!phraseFor(song, note)) {
        rec.inc(keyOf(Case::bendLost, note.track));
        return unglide(note, rec.work);
    }
    // A note with other effects is counted when its phrase is written out.
    if (!hasNoteEffects(note)) rec.inc(keyOf(Case::phraseEffects, note.track));
    note.glides.clear();
    return {};
}

}  // namespace

PlayedNotes settleBends(const Song& song, PlayedNotes notes, Record& rec) {
    // The groups point into `notes`, so nothing may be inserted there during the loop.
    std::map<ptrdiff_t, PlayedNotes> splitOff;  // by the position of the note they came from
    for (const auto& [key, group] :
         groupNotes(notes, [](const PlayedNote& note) { return std::pair(note.track, note.inst); })) {
        const NoteRefs sorted = byStartColumn(group);
        OverlapSweep sweep(sorted);
        for (size_t position = 0; position < sorted.size(); ++position) {
            PlayedNote& note = *sorted[position];
            if (note.bends.empty() && note.glides.empty()) continue;
            if (note.arps.empty() && !sweep.isOverlapped(position)) continue;
            PlayedNotes pieces = settle(song, note, rec);
            if (!pieces.empty()) splitOff[&note - notes.data()] = std::move(pieces);
        }
    }
    if (splitOff.empty()) return notes;

    PlayedNotes result;
    for (ptrdiff_t position = 0; position < std::ssize(notes); ++position) {
        result.push_back(std::move(notes[position]));
        if (PlayedNotes* pieces = findValue(splitOff, position)) std::ranges::move(*pieces, std::back_inserter(result));
    }
    return result;
}

}  // namespace trell::Tracker

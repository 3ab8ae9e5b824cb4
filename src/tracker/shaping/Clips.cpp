/*
 * Groups the slots of the timeline into stretches and makes a clip from each, with note times
 * counted from the clip's start. makeClips() sorts the notes, stretchesOf() walks slots and notes
 * forward together, and clipOf() builds the clip, which then gets its share of the pitch bend.
 * Slots that mute the track can still produce clips, which are muted themselves.
 */
#include "tracker/shaping/Clips.h"

#include <fmt/core.h>

#include <span>

namespace trell::Tracker {
namespace {

// The slots that one clip covers, and their notes.
struct Stretch {
    // The pointers and the span look into the timeline and the sorted note list, so both must
    // outlive the stretch.
    const Slot* first;
    const Slot* last;
    std::span<const ClipNote> notes;
    double maxEnd;
    bool muted;  // the slots mute the track
};

std::vector<Stretch> stretchesOf(const Timeline& timeline, int track, const ClipNotes& sorted) {
    std::vector<Stretch> stretches;
    bool isOpen = false;
    auto next = sorted.begin();
    for (const Slot& slot : timeline.slots) {
        const auto from = next;
        while (next != sorted.end() && isBefore(next->start, slot.end)) ++next;
        const bool muted = slot.mutes(track);
        // With slots of 4 beats, a note from 3 to 6 draws the second slot into the same clip; one
        // that ends at 4 does not. A change of muting ends the stretch even while a note sounds.
        const bool continues =
            isOpen && stretches.back().muted == muted && isBefore(slot.start, stretches.back().maxEnd);
        isOpen = continues || from != next;
        if (!isOpen) continue;

        if (!continues) stretches.push_back({&slot, &slot, {from, from}, slot.start, muted});
        Stretch& stretch = stretches.back();
        stretch.last = &slot;
        // The stretch's notes are neighbours in the sorted list, so moving the end takes in the
        // new ones.
        stretch.notes = {stretch.notes.data(), std::to_address(next)};
        for (const ClipNote& note : std::span(from, next)) stretch.maxEnd = std::max(stretch.maxEnd, note.end);
    }
    return stretches;
}

std::string patternName(const Song& song, const Slot& slot) {
    const std::string& name = song.patterns.at(slot.pattern).name;
    return name.empty() ? fmt::format("Pattern {:02}", slot.pattern) : name;
}

MidiClipPtr clipOf(const Song& song, int track, const Stretch& stretch) {
    const double start = stretch.first->start;
    const std::string first = patternName(song, *stretch.first);
    const std::string last = patternName(song, *stretch.last);
    // A note that rings past the last slot lengthens the clip.
    const auto clip = std::make_shared<MidiClip>(start, std::max(stretch.last->end, stretch.maxEnd) - start,
                                                 first == last ? first : first + " > " + last);
    if (const PatternTrack* part = patternTrack(song, stretch.first->pattern, track)) clip->color = part->color;
    clip->muted = stretch.muted;
    for (const ClipNote& note : stretch.notes) {
        clip->notes.push_back({note.start - start, std::max(note.end - note.start, 0.0), note.key, note.velocity});
    }
    return clip;
}

}  // namespace

std::vector<MidiClipPtr> makeClips(const Run& run, int track, ClipNotes notes, const TrackBend& bend) {
    run.rec.work.spend(run.timeline.slots.size());
    sortBy(notes, [](const ClipNote& note) { return std::tie(note.start, note.key, note.end, note.velocity); });
    std::vector<MidiClipPtr> clips;
    for (const Stretch& stretch : stretchesOf(run.timeline, track, notes)) {
        MidiClip& clip = *clips.emplace_back(clipOf(run.song, track, stretch));
        if (const AutomationPtr lane = bend.clipBend(clip.start, clip.length)) clip.automation.push_back(lane);
    }
    return clips;
}

}  // namespace trell::Tracker

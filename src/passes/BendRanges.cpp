#include "passes/BendRanges.h"

#include <fmt/core.h>

#include "model/Todo.h"

namespace trell::BendRanges {

void note(Project& song, const WriterHolds& target) {
    if (target.trackBendRange) return;
    for (const TrackPtr& track : song.allTracks()) {
        if (!track->bendRange) continue;
        const int semitones = *track->bendRange;
        const std::string text =
            fmt::format("the pitch-bend range of {} semitones that track '{}' sets in its MIDI ({}: its bends play "
                        "over the range of the instrument that plays them)",
                        semitones, track->name, target.whyNot("", "pitch-bend range on a track"));
        song.lost.push_back(text);
        Todo::add(song, {.track = track->name,
                         .kind = "track",
                         .what = "pitch-bend range",
                         .problem = fmt::format("the source sets {} semitones", semitones),
                         .action = fmt::format("Set the instrument's pitch-bend range to {} semitones.", semitones),
                         .note = text});
    }
}

}  // namespace trell::BendRanges

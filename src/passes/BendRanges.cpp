#include "passes/BendRanges.h"

#include <fmt/core.h>

#include <map>

#include "base/Text.h"
#include "model/Todo.h"

namespace trell::BendRanges {

void note(Project& song, const WriterHolds& target) {
    if (target.trackBendRange) return;
    std::map<int, std::vector<std::string>> tracksByRange;  // semitones
    for (const TrackPtr& track : song.allTracks()) {
        if (track->bendRange) tracksByRange[*track->bendRange].push_back(track->name);
    }
    for (const auto& [semitones, tracks] : tracksByRange) {
        const auto count = std::ssize(tracks);
        const std::string text = fmt::format(
            "the pitch-bend range of {} semitones that {} {} in {} MIDI ({}; {} bends play over the range of the "
            "instrument that plays them): {}",
            semitones, counted(count, "track"), agreeing(count, "sets", "set"), agreeing(count, "its", "their"),
            target.whyNot("", "pitch-bend range on a track"), agreeing(count, "its", "their"), join(tracks, ", "));
        song.lost.push_back(text);
        for (const std::string& track : tracks) {
            Todo::add(song, {.track = track,
                             .kind = "track",
                             .what = "pitch-bend range",
                             .problem = fmt::format("the source sets {} semitones", semitones),
                             .action = fmt::format("Set the instrument's pitch-bend range to {} semitones.", semitones),
                             .note = text});
        }
    }
}

}  // namespace trell::BendRanges

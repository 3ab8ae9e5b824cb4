#include "passes/TrackDelays.h"

#include <fmt/core.h>

#include <cmath>
#include <set>

#include "base/Text.h"
#include "model/TrackDelay.h"

namespace trell::TrackDelays {
namespace {

struct Played {
    const TempoMap tempo;
    const WriterHolds& target;
    int64_t tracks = 0;
    int64_t notesAtStart = 0;
    std::set<Serial> moved;  // the clips and lanes, which tracks may share

    bool keeps(const Track& track) const {
        switch (target.trackDelay) {
            case TrackDelayHeld::none: return false;
            case TrackDelayHeld::instrumentTracks: {
                // A group's delay is played by what it holds, and an audio track written beside an instrument
                // track would not keep it.
                const WrittenAs as = instrumentOrAudio(track);
                return track.children.empty() && as.instrument && !as.audio;
            }
            case TrackDelayHeld::everyTrack: return true;
        }
        return false;
    }

    void play(Track& track, double inherited) {
        const double own = std::isfinite(track.delay) ? track.delay : 0;
        track.delay = own + inherited;
        if (keeps(track)) return;
        // A group's own lanes and clips are delayed by it as much as what it holds.
        if (track.delay != 0) {
            notesAtStart += playDelay(track, track.delay, tempo, moved);
            tracks += own != 0;
        }
        const double down = track.delay;
        track.delay = 0;
        for (const TrackPtr& child : track.children) play(*child, down);
    }
};

}  // namespace

void apply(Project& song, const WriterHolds& target) {
    if (target.trackDelay == TrackDelayHeld::everyTrack) return;
    Played played{TempoMap(song.tempo), target};
    for (const TrackPtr& track : song.tracks) played.play(*track, 0);
    if (played.tracks == 0) return;
    std::string line = fmt::format(
        "{} played by moving {} clips and automation by as much ({})", counted(played.tracks, "track delay"),
        agreeing(played.tracks, "its track's", "their tracks'"), target.whyNot(target.noTrackDelay, "track delay"));
    if (played.notesAtStart > 0)
        line += fmt::format("; {} that would start before the song's start {} at it",
                            counted(played.notesAtStart, "note"), agreeing(played.notesAtStart, "starts", "start"));
    song.warnings.push_back(std::move(line));
}

}  // namespace trell::TrackDelays

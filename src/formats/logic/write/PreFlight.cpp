/*
 * Compares the song's positions with the limit and stops at the first one past it, changing
 * nothing. It goes through tempo, meter and markers, then the clips and automation of each track,
 * then the master and tempo automation.
 */
#include "formats/logic/write/PreFlight.h"

namespace trell::LogicWriter {

bool beyondLogic(const Project& song) {
    // The limit itself still fits: beat 1000000 passes and anything above it does not.
    const auto beyond = [](double beat) { return beat > mostBeats; };
    for (const auto& point : song.tempo)
        if (beyond(point.beat)) return true;
    for (const auto& point : song.meter)
        if (beyond(point.beat)) return true;
    for (const auto& marker : song.markers)
        if (beyond(marker.beat)) return true;
    // Point times in a clip's lanes count from the clip, so its start is added: a point at 10 in a
    // clip at 999995 lies beyond. Track, master and tempo lanes start at 0.
    const auto lanesBeyond = [&](const std::vector<AutomationPtr>& lanes, double start) {
        for (const AutomationPtr& lane : lanes)
            for (const AutoPoint& point : lane->points)
                if (beyond(start + point.time)) return true;
        return false;
    };
    for (const TrackPtr& track : song.allTracks()) {
        for (const MidiClipPtr& clip : track->midiClips) {
            if (beyond(clip->start) || beyond(clip->start + clip->length)) return true;
            if (lanesBeyond(clip->automation, clip->start)) return true;
        }
        for (const AudioClipPtr& clip : track->audioClips) {
            if (beyond(clip->start) || beyond(clip->start + clip->length)) return true;
            if (lanesBeyond(clip->automation, clip->start)) return true;
        }
        if (lanesBeyond(track->channel->automation, 0)) return true;
    }
    if (lanesBeyond(song.master->automation, 0)) return true;
    return song.tempoAutomation && lanesBeyond({song.tempoAutomation}, 0);
}

}  // namespace trell::LogicWriter

#include "BenchSongs.h"

#include <fmt/core.h>

#include "formats/dawproject/write/DAWprojectWriter.h"
#include "support/Scratch.h"
#include "support/Songs.h"

namespace trell {

Path automatedTracks(const Path& path, int tracks) {
    Project song;
    for (int t = 0; t < tracks; ++t) {
        const TrackPtr track = addTrack(song, "Track " + std::to_string(t + 1));
        for (int c = 0; c < 64; ++c) addMidiClip(*track, c * 4, 4, {{0, 1, 60, 100}});
        std::vector<AutoPoint> points;
        for (int i = 0; i < 16; ++i) points.push_back({i * 16.0, i % 2 == 0 ? 0.2 : 0.9});
        track->channel->automation.push_back(makeLane(AutoKind::volume, std::move(points)));
    }
    const WorkFolder work;
    DAWprojectWriter::write(song, path, work.path(), {});
    return path;
}

Path instrumentTracks(const Path& path, int tracks) {
    Project song;
    for (int t = 0; t < tracks; ++t) {
        const TrackPtr track = addTrack(song, fmt::format("Keys {}", t + 1));
        std::vector<Note> notes;
        for (int n = 0; n < 16; ++n) notes.push_back({n * 0.25, 0.25, 60 + n % 12, 100});
        addMidiClip(*track, t % 16, 4, std::move(notes));
        std::vector<AutoPoint> points;
        for (int i = 0; i < 16; ++i) points.push_back({i * 1.0, i % 2 == 0 ? 0.2 : 0.9});
        track->channel->automation.push_back(makeLane(AutoKind::volume, std::move(points)));
    }
    const WorkFolder work;
    DAWprojectWriter::write(song, path, work.path(), {});
    return path;
}

}  // namespace trell

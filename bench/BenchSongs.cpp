/*
 * Builds two kinds of song in memory and writes each through DAWprojectWriter, returning the path
 * so that a call can be nested in a conversion. The volume lanes share one helper, whose spacing
 * stretches the same 16 points over long or short songs.
 */
#include "BenchSongs.h"

#include <fmt/core.h>

#include "formats/dawproject/write/DAWprojectWriter.h"
#include "support/Scratch.h"
#include "support/Songs.h"

namespace trell {
namespace {

// A volume lane of 16 points, `spacing` beats apart, that swings between two levels.
void addSwingingVolume(Track& track, double spacing) {
    std::vector<AutoPoint> points;
    for (int i = 0; i < 16; ++i) points.push_back({i * spacing, i % 2 == 0 ? 0.2 : 0.9});
    track.channel->automation.push_back(makeLane(AutoKind::volume, std::move(points)));
}

Path writtenAsDAWproject(Project& song, const Path& path) {
    const WorkFolder work;
    DAWprojectWriter::write(song, path, work.path(), {});
    return path;
}

}  // namespace

Path automatedTracks(const Path& path, int tracks) {
    Project song;
    for (int t = 0; t < tracks; ++t) {
        const TrackPtr track = addTrack(song, "Track " + std::to_string(t + 1));
        // The clips lie end to end: 64 of 4 beats fill beats 0 to 256, and the volume points, 16
        // beats apart, reach beat 240.
        for (int c = 0; c < 64; ++c) addMidiClip(*track, c * 4, 4, {{0, 1, 60, 100}});
        addSwingingVolume(*track, 16);
    }
    return writtenAsDAWproject(song, path);
}

Path instrumentTracks(const Path& path, int tracks) {
    Project song;
    for (int t = 0; t < tracks; ++t) {
        const TrackPtr track = addTrack(song, fmt::format("Keys {}", t + 1));
        std::vector<Note> notes;
        for (int n = 0; n < 16; ++n) notes.push_back({n * 0.25, 0.25, 60 + n % 12, 100});
        // Start beats cycle through 0 to 15, so the seventeenth track starts at beat 0 again.
        addMidiClip(*track, t % 16, 4, std::move(notes));
        addSwingingVolume(*track, 1);
    }
    return writtenAsDAWproject(song, path);
}

}  // namespace trell

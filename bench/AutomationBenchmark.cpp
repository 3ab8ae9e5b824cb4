#include "BenchSongs.h"
#include "Benchmark.h"
#include "formats/dawproject/write/DAWprojectWriter.h"
#include "support/Songs.h"

namespace trell {
namespace {

// A volume lane that jumps between loud and soft at every sixteenth: Logic draws each ramp with some sixty events,
// six million for the lane, where DAWproject writes its points as they are.
Path denseLane(const Path& path, int pointCount) {
    Project song;
    const TrackPtr track = addTrack(song, "Pad");
    addMidiClip(*track, 0, 4, {{0, 1, 60, 100}});
    std::vector<AutoPoint> points;
    for (int i = 0; i < pointCount; ++i) points.push_back({i / 4.0, i % 2 == 0 ? 0.05 : 1.0});
    track->channel->automation.push_back(makeLane(AutoKind::volume, std::move(points)));
    const WorkFolder work;
    DAWprojectWriter::write(song, path, work.path(), {});
    return path;
}

const Benchmark automation("automation", [] {
    const Scratch folder;
    const Path song = keepInput(denseLane(folder / "Lane.dawproject", 100'000));
    const ProgramResult logic = bestConversion(song, folder / "Lane.logicx");
    const ProgramResult project = bestConversion(song, folder / "Again.dawproject");
    reportAtMost("a lane of 100,000 jumps to Logic: time against the same to DAWproject",
                 logic.seconds / project.seconds, 2);
    const ProgramResult back = bestConversion(folder / "Lane.logicx", folder / "Back.dawproject");
    reportAtMost("the lane read back from Logic: time against reading it from DAWproject",
                 back.seconds / project.seconds, 2);

    const Path tracks = keepInput(automatedTracks(folder / "Tracks.dawproject", 254));
    const double toLogic = bestConversion(tracks, folder / "Tracks.logicx").seconds;
    reportAtMost("254 tracks of 64 clips and a volume lane each to Logic: time against the same to DAWproject",
                 toLogic / bestConversion(tracks, folder / "Tracks again.dawproject").seconds, 3);
});

}  // namespace
}  // namespace trell

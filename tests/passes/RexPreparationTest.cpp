/*
 * Checks how REX2 loops are made ready for a target that may be unable to play them. Depending on
 * the target, prepare copies the loop files beside the output, takes players or audio clips off
 * the tracks, and puts on the to-do list what is left to do by hand. It is given the output path
 * because the copies go into a folder named after the output.
 */
#include "passes/RexPreparation.h"
#include "pipeline/FormatTable.h"
#include "platform/FileSystem.h"
#include "support/RexFiles.h"
#include "support/Testing.h"

namespace trell::Rex2 {
namespace {

// One track with a loop player and three notes. Slices are played from key 36 (C1) up, so 16
// slices cover keys 36 to 51: key 30 lies below them, 36 plays the first and 60 lies above the
// last. Without a file the loop counts as not found.
struct Song {
    Project project;
    TrackPtr track = std::make_shared<Track>("Beat", TrackKind::instrument);
    PluginPtr player = std::make_shared<Plugin>("Dr. Octo Rex");

    explicit Song(std::optional<Path> file, int transpose = 0) {
        player->role = PluginRole::instrument;
        player->rex = RexLoop{
            .name = "Beat.rx2", .file = std::move(file), .slices = 16, .transpose = transpose, .foundBy = "slices"};
        track->channel->plugins.push_back(player);
        auto clip = std::make_shared<MidiClip>(0, 4);
        for (const int key : {30, 36, 60}) clip->notes.push_back({.time = 0, .duration = 1, .key = key});
        track->midiClips.push_back(clip);
        project.tracks.push_back(track);
    }
};

TEST(RexPreparation, LeavesMIDITargetsAlone) {
    Song song(std::nullopt);
    prepare(song.project, writerHolds(DAWFormat::midi), "/nowhere/out.mid");
    EXPECT_THAT(song.project.todo, IsEmpty());
    EXPECT_THAT(song.track->channel->plugins, SizeIs(1));
}

TEST(RexPreparation, CopiesLoopsBesideTheOutputAndSaysHowToLoadThem) {
    const Scratch scratch;
    const Path loop = scratch.write("src/Beat.rx2", RexFiles::loop(16));
    Song song(loop, 3);
    prepare(song.project, writerHolds(DAWFormat::logic), scratch / "out/Song.logicx");
    EXPECT_TRUE(isRegularFile(scratch / "out/Song Samples/Beat/Beat.rx2"));
    EXPECT_THAT(song.track->channel->plugins, IsEmpty());
    ASSERT_THAT(song.project.todo, SizeIs(2));
    // The path in the text is relative to the folder of the output, so it holds when both are
    // moved together.
    EXPECT_THAT(song.project.todo[0]->action, HasSubstr("'Song Samples/Beat/Beat.rx2'"));
    EXPECT_THAT(song.project.todo[0]->action, HasSubstr("transposed +3 semitones."));
    // The second entry is there because the file was matched by its slice count and not found by
    // other means, which foundBy records.
    EXPECT_THAT(song.project.todo[1]->problem, HasSubstr("by its slice count"));
}

TEST(RexPreparation, CountsNotesOutsideTheSlicesForReason) {
    Song song(std::nullopt);
    prepare(song.project, writerHolds(DAWFormat::reason), "/nowhere/out.reason");
    // For Reason the player stays on the track, unlike for Logic above, but without a file it is
    // empty.
    EXPECT_THAT(song.track->channel->plugins, SizeIs(1));
    ASSERT_THAT(song.project.todo, SizeIs(2));
    EXPECT_THAT(song.project.todo[0]->problem, HasSubstr("; the Dr. Octo Rex on this track is empty"));
    EXPECT_EQ(song.project.todo[1]->problem,
              "2 notes outside the loop's 16 slices (C1 up): 1 below C1, 1 above the last slice play no slice");
}

TEST(RexPreparation, TakesREXClipsOutAndNamesTheirBars) {
    const Scratch scratch;
    const Path loop = scratch.write("Beat.rx2", RexFiles::loop(4));
    Project song;
    auto track = std::make_shared<Track>("Drums", TrackKind::audio);
    // The clips start 16 beats or four bars apart, at bars 1, 5, 9 and so on up to 37. The message
    // names the first eight and ends in an ellipsis for the other two, while its count still says
    // 10.
    for (int i = 0; i < 10; ++i) track->audioClips.push_back(std::make_shared<AudioClip>(16.0 * i, 4, loop));
    song.tracks.push_back(track);
    prepare(song, writerHolds(DAWFormat::dawproject), scratch / "Song.dawproject");
    EXPECT_THAT(track->audioClips, IsEmpty());
    ASSERT_THAT(song.todo, SizeIs(1));
    EXPECT_EQ(
        song.todo[0]->problem,
        "a REX2 loop: 10 audio clips (at bar 1, 5, 9, 13, 17, 21, 25, 29 \u2026) left out, DAWproject has no REX2 "
        "player, so the loop is not in the file");
}

}  // namespace
}  // namespace trell::Rex2

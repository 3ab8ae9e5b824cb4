/*
 * Checks how the scenes of a session are laid end to end on the timeline. Each test fills track
 * slots by scene index, calls scenesToTimeline() and reads the clips, markers, tempo or meter that
 * it wrote to the song. A scene lasts as long as its clips need, and shorter loops are repeated as
 * separate clips until it ends. For audio, each such piece must also name the right seconds of its
 * file.
 */
#include "model/SceneLayout.h"
#include "support/Songs.h"
#include "support/Testing.h"

namespace trell {
namespace {

MidiClipPtr loopedClip(double length) {
    const auto clip = std::make_shared<MidiClip>(0, length);
    clip->loop = true;
    return clip;
}

TEST(SceneLayout, PlaysScenesInTurnAndRepeatsLoops) {
    Project song;
    song.scenes = {{""}, {"Empty"}, {""}};
    const TrackPtr keys = addTrack(song, "Keys");
    // The 8-beat audio clip sets the length of the first scene, so the 2-beat loop plays four
    // times in it. The scene without clips takes no time and gets no marker, but it still counts
    // in the numbering, hence "Scene 3" at beat 8.
    keys->slots = {{0, loopedClip(2)}, {2, loopedClip(3)}};
    addTrack(song, "Vocal", TrackKind::audio)->slots = {{0, std::make_shared<AudioClip>(0, 8, "v.wav")}};

    EXPECT_TRUE(scenesToTimeline(song, 4));
    std::vector<double> starts;
    for (const MidiClipPtr& clip : keys->midiClips) starts.push_back(clip->start);
    EXPECT_THAT(starts, ElementsAre(0, 2, 4, 6, 8));
    EXPECT_THAT(song.markers, ElementsAre(Marker{0, "Scene 1"}, Marker{8, "Scene 3"}));
    EXPECT_THAT(song.warnings, ElementsAre("Session view laid out on the timeline: 3 scenes, 12 beats"));
    // Laying out the same song again must report that nothing was done.
    EXPECT_FALSE(scenesToTimeline(song, 4));
}

TEST(SceneLayout, CutsClipsThatRunJustPastAWholeBeat) {
    const MidiClipPtr midi = loopedClip(4.03);
    // The cut falls at beat 4, so the second note, which starts there, is dropped.
    midi->notes = {{3.9, 1, 60}, {4, 1, 62}};
    const auto audio = std::make_shared<AudioClip>(0, 4.03, "a.wav");
    audio->srcEnd = 4.03;
    audio->warps = {{{0, 0}, {4.03, 4.03}}};
    Project song;
    song.scenes = {{"A"}};
    addTrack(song, "Keys")->slots = {{0, midi}};
    addTrack(song, "Vocal", TrackKind::audio)->slots = {{0, audio}};

    scenesToTimeline(song, 4);
    EXPECT_THAT(song.tracks[0]->midiClips.at(0)->notes, SizeIs(1));
    // The cut is made on a copy: the clip in the slot keeps both notes.
    EXPECT_THAT(midi->notes, SizeIs(2));
    const WarpMarker last = song.tracks[1]->audioClips.at(0)->warps->at(1);
    EXPECT_EQ(last.beat, 4);
    EXPECT_DOUBLE_EQ(last.sec, 4);
}

// A looped clip launched from beat 6 of its 8 plays 6 to 8 and then loops from its start, warped or not.
TEST(SceneLayout, PlaysALoopFromWhereItIsLaunched) {
    for (const bool warped : {true, false}) {
        const auto audio = std::make_shared<AudioClip>(0, 8, "a.wav");
        audio->srcEnd = 4;
        // Beat 6 lies halfway between the markers at beats 4 and 8, so it plays second 1 + 3 / 2 =
        // 2.5. Without markers the 8 beats last 4 s at 120 bpm, which puts beat 6 at second 3.
        if (warped) audio->warps = {{{0, 0}, {4, 1}, {8, 4}}};
        audio->loop = true;
        audio->launchStart = 6;
        Project song;
        song.scenes = {{"A"}};
        addTrack(song, "Vocal", TrackKind::audio)->slots = {{0, audio}};

        ASSERT_TRUE(scenesToTimeline(song, 4));
        std::vector<std::tuple<double, double, double, double>> played;
        for (const AudioClipPtr& clip : song.tracks[0]->audioClips)
            played.emplace_back(clip->start, clip->length, clip->srcStart, clip->srcEnd.value_or(-1));
        if (warped) {
            EXPECT_THAT(played, ElementsAre(std::tuple(0, 2, 2.5, 4), std::tuple(2, 6, 0, 2.5)));
            // The piece ends between two markers, so it needs a new last one at the cut.
            EXPECT_EQ(song.tracks[0]->audioClips[1]->warps, (std::vector<WarpMarker>{{0, 0}, {4, 1}, {6, 2.5}}));
        } else {
            EXPECT_THAT(played, ElementsAre(std::tuple(0, 2, 3, 4), std::tuple(2, 6, 0, 3)));
        }
    }
}

// An audio clip that plays at its own speed and says not where it ends in its file plays its seconds at the scene's
// tempo, here 90 bpm, a beat two thirds of a second: from its start marker on, or from its lead-in into its loop.
TEST(SceneLayout, PlaysAClipAtItsOwnSpeedFromItsMarkersAtTheScenesTempo) {
    using Piece = std::tuple<double, double, double, double>;  // start, length, seconds in the file from and to
    // Eight beats of two thirds of a second.
    const double end = 16.0 / 3;
    const struct {
        const char* what;
        std::optional<double> loopStart;  // seconds
        double launchStart;               // beats
        double sceneBeats;
        std::vector<Piece> played;
    } cases[] = {
        {"lead-in", 2, 0, 18, {{0, 8, 0, end}, {8, 5, 2, end}, {13, 5, 2, end}}},
        {"launched inside the loop",
         std::nullopt,
         6,
         16,
         {{0, 2, 4, end}, {2, 6, 0, 4}, {8, 2, 4, end}, {10, 6, 0, 4}}},
    };
    for (const auto& each : cases) {
        const auto audio = std::make_shared<AudioClip>(0, 8, "a.wav");
        audio->loop = true;
        audio->loopStart = each.loopStart;
        audio->launchStart = each.launchStart;
        Project song;
        song.scenes = {{"A", 90}};
        addTrack(song, "Vocal", TrackKind::audio)->slots = {{0, audio}};
        // This clip only makes the scene long enough for the audio to repeat.
        addTrack(song, "Keys")->slots = {{0, std::make_shared<MidiClip>(0, each.sceneBeats)}};

        ASSERT_TRUE(scenesToTimeline(song, 4)) << each.what;
        std::vector<Piece> played;
        for (const AudioClipPtr& clip : song.tracks[0]->audioClips)
            played.emplace_back(clip->start, clip->length, clip->srcStart, clip->srcEnd.value_or(-1));
        // The loop below indexes both lists, so a difference in size has to stop the test here.
        ASSERT_THAT(played, SizeIs(each.played.size())) << each.what;
        for (size_t i = 0; i < played.size(); ++i) {
            const auto& [start, length, from, to] = played[i];
            const auto& [wantStart, wantLength, wantFrom, wantTo] = each.played[i];
            EXPECT_DOUBLE_EQ(start, wantStart) << each.what << " " << i;
            EXPECT_DOUBLE_EQ(length, wantLength) << each.what << " " << i;
            EXPECT_NEAR(from, wantFrom, 1e-9) << each.what << " " << i;
            EXPECT_NEAR(to, wantTo, 1e-9) << each.what << " " << i;
        }
    }
}

// A scene that sets the tempo or the time signature sets it where it starts, and it holds until another sets it.
TEST(SceneLayout, SetsEachScenesTempoAndTimeSignature) {
    Project song;
    song.scenes = {{"Verse"}, {"Chorus", 130, std::pair(6, 8)}, {"Outro", std::nullopt, std::pair(4, 4)}};
    addTrack(song, "Keys")->slots = {{0, loopedClip(4)}, {1, loopedClip(4)}, {2, loopedClip(4)}};
    scenesToTimeline(song, 4);
    // The first scene sets no tempo, so the song starts at 120. The last sets none either, so 130
    // holds and no third point is written.
    EXPECT_THAT(song.tempo, ElementsAre(TempoPoint{0, 120}, TempoPoint{4, 130}));
    EXPECT_THAT(song.meter, ElementsAre(MeterPoint{0, 4, 4}, MeterPoint{4, 6, 8}, MeterPoint{8, 4, 4}));
}

TEST(SceneLayout, FailsOnALoopTooShortToUnroll) {
    Project song;
    song.scenes = {{"A"}};
    // Filling a scene with such a loop would take a huge number of clips, so the layout has to
    // give up with an error.
    addTrack(song, "Keys")->slots = {{0, loopedClip(1e-12)}};
    EXPECT_THAT(errorOf([&] { scenesToTimeline(song, 4); }), StartsWith("too many repeats"));
}

}  // namespace
}  // namespace trell

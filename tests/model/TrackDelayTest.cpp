#include "model/TrackDelay.h"
#include "support/Songs.h"
#include "support/Testing.h"

namespace trell {
namespace {

std::vector<double> times(const MidiClip& clip) {
    std::vector<double> result;
    for (const Note& note : clip.notes) result.push_back(note.time);
    return result;
}

std::vector<std::pair<double, double>> points(const Automation& lane) {
    std::vector<std::pair<double, double>> result;
    for (const AutoPoint& point : lane.points) result.emplace_back(point.time, point.value);
    return result;
}

// At 120 bpm 10 ms are 0.02 beats. A chord at the song's start, a clip lane and the track's volume lane from there
// on, and an audio clip that plays its file from a second in.
struct DelayedTrack {
    Track track{"Keys", TrackKind::instrument};
    TempoMap tempo{{{0, 120}}};
    MidiClipPtr clip = addMidiClip(track, 0, 4, {{0, 1, 60}, {0, 1, 64}, {0, 1, 67}, {2, 1, 72}});
    AudioClipPtr audio = track.audioClips.emplace_back(std::make_shared<AudioClip>(8, 4, "take.wav"));
    AudioClipPtr first = track.audioClips.emplace_back(std::make_shared<AudioClip>(0, 4, "first.wav"));
    std::set<Serial> moved;

    DelayedTrack() {
        clip->automation.push_back(makeLane(AutoKind::midiCC, {{0, 0}, {4, 100}}));
        track.channel->automation.push_back(makeLane(AutoKind::volume, {{0, 0}, {4, 1}}));
        first->srcStart = 1;
    }
};

TEST(TrackDelay, PlaysEarlyTracksFromTheSongsStartWithEveryNote) {
    DelayedTrack keys;
    EXPECT_EQ(playDelay(keys.track, -10, keys.tempo, keys.moved), 3);
    EXPECT_EQ(keys.clip->start, 0);
    EXPECT_NEAR(keys.clip->length, 3.98, 1e-9);
    EXPECT_THAT(times(*keys.clip), ElementsAre(0, 0, 0, DoubleNear(1.98, 1e-9)));
    EXPECT_NEAR(keys.clip->notes[0].duration, 0.98, 1e-9);
    // The lanes start at the value they had at the time that moves to the start.
    EXPECT_THAT(points(*keys.clip->automation[0]),
                ElementsAre(testing::Pair(0, DoubleNear(0.5, 1e-9)), testing::Pair(DoubleNear(3.98, 1e-9), 100)));
    EXPECT_THAT(points(*keys.track.channel->automation[0]),
                ElementsAre(testing::Pair(0, DoubleNear(0.005, 1e-9)), testing::Pair(DoubleNear(3.98, 1e-9), 1)));
    EXPECT_NEAR(keys.audio->start, 7.98, 1e-9);
    EXPECT_EQ(keys.audio->srcStart, 0);
    // The first 10 ms of the early clip are not heard.
    EXPECT_EQ(keys.first->start, 0);
    EXPECT_NEAR(keys.first->srcStart, 1.01, 1e-9);
    EXPECT_NEAR(keys.first->length, 3.98, 1e-9);
}

TEST(TrackDelay, MovesLateTracksWholeAndEachClipOnce) {
    DelayedTrack keys;
    // The same clip on a second track moves with the first.
    keys.track.midiClips.push_back(keys.clip);
    EXPECT_EQ(playDelay(keys.track, 10, keys.tempo, keys.moved), 0);
    EXPECT_NEAR(keys.clip->start, 0.02, 1e-9);
    EXPECT_NEAR(keys.clip->length, 4, 1e-9);
    EXPECT_THAT(times(*keys.clip), ElementsAre(0, 0, 0, DoubleNear(2, 1e-9)));
    EXPECT_THAT(points(*keys.clip->automation[0]),
                ElementsAre(testing::Pair(0, 0), testing::Pair(DoubleNear(4, 1e-9), 100)));
    EXPECT_THAT(points(*keys.track.channel->automation[0]),
                ElementsAre(testing::Pair(DoubleNear(0.02, 1e-9), 0), testing::Pair(DoubleNear(4.02, 1e-9), 1)));
    EXPECT_EQ(keys.first->srcStart, 1);
}

}  // namespace
}  // namespace trell

#include "passes/TrackDelays.h"
#include "pipeline/FormatTable.h"
#include "support/Songs.h"
#include "support/Testing.h"

namespace trell {
namespace {

// At 120 bpm 10 ms are 0.02 beats. A group delayed by 10 ms holds Keys, delayed by 10 ms more, and Voice, which plays
// audio; Pads, on its own, is not delayed.
struct DelayedSong {
    Project song;
    TrackPtr band = addTrack(song, "Band", TrackKind::group);
    TrackPtr keys = std::make_shared<Track>("Keys", TrackKind::instrument);
    TrackPtr voice = std::make_shared<Track>("Voice", TrackKind::audio);
    TrackPtr pads = addTrack(song, "Pads");

    DelayedSong() {
        band->children = {keys, voice};
        band->delay = 10;
        keys->delay = 10;
        addMidiClip(*keys, 4, 4, {{0, 1, 60}});
        voice->audioClips.push_back(std::make_shared<AudioClip>(4, 4, "take.wav"));
        addMidiClip(*pads, 4, 4);
    }
};

TEST(TrackDelays, PlaysTheDelaysATargetCannotHold) {
    struct Case {
        DAWFormat target;
        double keysStart, keysDelay;
        const char* said;
    };
    const Case cases[] = {
        {DAWFormat::ableton, 4, 10, nullptr},
        {DAWFormat::logic, 4, 20,
         "1 track delay played by moving its track's clips and automation by as much (Logic "
         "Pro has a track delay on instrument tracks only)"},
        {DAWFormat::midi, 4.04, 0,
         "2 track delays played by moving their tracks' clips and automation by as much "
         "(MIDI file has no track delay)"},
    };
    for (const Case& each : cases) {
        DelayedSong delayed;
        TrackDelays::apply(delayed.song, writerHolds(each.target));
        const std::string target = displayName(each.target);
        EXPECT_NEAR(delayed.keys->midiClips[0]->start, each.keysStart, 1e-9) << target;
        EXPECT_EQ(delayed.keys->delay, each.keysDelay) << target;
        // The group's delay reaches what it holds; Live keeps it on the group.
        EXPECT_NEAR(delayed.voice->audioClips[0]->start, each.target == DAWFormat::ableton ? 4 : 4.02, 1e-9) << target;
        EXPECT_EQ(delayed.band->delay, each.target == DAWFormat::ableton ? 10 : 0) << target;
        EXPECT_EQ(delayed.pads->midiClips[0]->start, 4) << target;
        if (each.said) {
            EXPECT_THAT(delayed.song.warnings, ElementsAre(each.said)) << target;
        } else {
            EXPECT_THAT(delayed.song.warnings, IsEmpty()) << target;
        }
    }
}

}  // namespace
}  // namespace trell

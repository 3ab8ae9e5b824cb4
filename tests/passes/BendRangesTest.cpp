#include "passes/BendRanges.h"
#include "pipeline/FormatTable.h"
#include "support/Songs.h"
#include "support/Testing.h"

namespace trell {
namespace {

// An instrument bends over one range: where a track's MIDI sets more than one, by channel or in time, the to-do names
// them all. Where it keeps the default, or a MIDI file holds them, nothing is said.
TEST(BendRanges, NamesEveryRangeThatATrackSetsWhereTheTargetHoldsNone) {
    const std::tuple<std::vector<BendRangeSetting>, const char*> cases[] = {
        {{{0, 0, 12}, {0, 1, 2}}, "the source sets more than one (channel 1: 12 semitones; channel 2: 2 semitones)"},
        {{{4, 0, 24}}, "the source sets more than one (channel 1: 2 semitones, 24 from beat 4)"},
        {{{0, 0, 2, 50}}, "the source sets 2 semitones and 50 cents"},
        {{{0, 0, 2}, {0, 9, 2}}, nullptr},
    };
    for (const auto& [settings, problem] : cases) {
        for (const DAWFormat target : {DAWFormat::dawproject, DAWFormat::midi}) {
            Project song;
            addTrack(song, "Lead")->bendRanges = settings;
            BendRanges::note(song, writerHolds(target));
            if (!problem || target == DAWFormat::midi) {
                EXPECT_THAT(song.warnings, IsEmpty());
                EXPECT_THAT(song.todo, IsEmpty());
                continue;
            }
            ASSERT_THAT(song.todo, SizeIs(1));
            const Todo& todo = *song.todo[0];
            EXPECT_EQ(todo.problem, problem);
            EXPECT_THAT(song.warnings, ElementsAre(todo.note));
            EXPECT_THAT(song.lost, IsEmpty());
        }
    }
}

}  // namespace
}  // namespace trell

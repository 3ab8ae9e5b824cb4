/*
 * Checks how pan positions and levels are carried between programs whose pan laws differ. A law
 * gives a left and a right gain for a position from -1 to 1, and a conversion looks for the
 * position with the same balance under the other law. What that leaves wrong in loudness is made
 * up in the volume, as a lane where the pan is automated. Pruning then thins out lanes, and
 * fitFader deals with levels that end up above the target's fader.
 */
#include "base/Numbers.h"
#include "passes/panlaw/PanLanes.h"
#include "passes/panlaw/PanLaw.h"
#include "pipeline/FormatTable.h"
#include "support/Songs.h"
#include "support/Testing.h"

namespace trell {
namespace {

using namespace PanLaw;
using Points = std::vector<AutoPoint>;

TEST(PanLaw, LawsGiveTheirMeasuredGains) {
    // Logic's law at 0.5 takes the left side to 0.5 squared, 0.25, and leaves the right at 1. The
    // last case lies outside the range, and -2 gives the gains of full left.
    const std::tuple<Law, double, Gains> cases[] = {{Law::logic, 0.5, {0.25, 1}},
                                                    {Law::logicInst, 0.5, {std::pow(32 / 63.5, 2), 1}},
                                                    {Law::mono3, -1, {1.4125375446227544, 0}},
                                                    {Law::bitwig, 1, {0, 1.639}},
                                                    {Law::sqrt, -1, {std::sqrt(2), 0}},
                                                    {Law::sincos, -2, {std::sqrt(2), 0}}};
    for (const auto& [law, at, expected] : cases) {
        EXPECT_NEAR(gains(law, at).left, expected.left, 1e-12);
        EXPECT_NEAR(gains(law, at).right, expected.right, 1e-12);
    }
    // The 0.75 is the right side's share of both gains added up: at 0.8 the square-root law gives
    // about 0.447 and 1.342, and 1.342 / 1.789 is 0.75.
    EXPECT_NEAR(position(Law::sqrt, 0.75), 0.8, 1e-12);
    EXPECT_NEAR(convert(0.5, Law::sincos, Law::sqrt).position, std::sqrt(0.5), 1e-12);
    // Logic's positions come in steps of 1/63. The exact match would be near 0.356, or 22.45
    // steps, which rounds to 22.
    EXPECT_EQ(convert(0.5, Law::sincos, Law::logic).position, 22.0 / 63);
}

TEST(PanLaw, ConvertsOnlyWhereTheLawsDiffer) {
    using enum DAWFormat;
    const std::tuple<DAWFormat, DAWFormat, int> cases[] = {
        // Logic writes a mono audio track as one, and pans it as it read it.
        {logic, logic, 0}, {ableton, ableton, 0}, {midi, logic, 0},
        {xm, midi, 0},     {xm, dawproject, 2},   {ableton, reason, 2}};
    // Each song has a mono and a stereo channel, both panned, so the result is 2 where the laws
    // differ and 0 where nothing has to change.
    for (const auto& [source, target, changed] : cases) {
        Project song;
        song.sourceFormat = source;
        for (const int channels : {1, 2}) {
            Channel& channel = *addTrack(song, "A", TrackKind::audio)->channel;
            channel.audioChannels = channels;
            channel.pan = 0.5;
        }
        EXPECT_EQ(PanLaw::apply(song, writerHolds(target)), changed) << rawValue(source);
    }
}

TEST(PanLaw, AnAutomatedChannelPlaysAsLoudOnEachSide) {
    const Points sweep{
        {0, -1}, {.time = 4, .value = 1, .logicCurve = 40}, {.time = 8, .value = -0.5, .hold = true}, {10, 0.7}};
    for (const Law target : {Law::bitwig, Law::logic}) {
        Channel channel;
        channel.volume = 0.5;
        channel.automation = {makeLane(AutoKind::pan, sweep)};
        convertChannel(channel, Law::sincos, target);
        ASSERT_THAT(channel.automation, SizeIs(2));
        EXPECT_EQ(channel.automation[1]->source, "pan law");
        // The beats fall within curved, straight and held stretches, and 9.99 and 10.0 lie on
        // either side of the jump from the held -0.5 to 0.7. Beats 0 and 4 are left out because
        // one side is silent there and the comparison would divide by zero.
        for (const double beat : {0.9, 2.1, 3.1, 6.5, 7.7, 9.99, 10.0}) {
            const Gains wanted = gains(Law::sincos, makeLane(AutoKind::pan, sweep)->valueAt(beat));
            const Gains played = gains(laneLaw(target), channel.automation[0]->valueAt(beat));
            // The new volume lane contains the channel's own volume of 0.5, which is divided out
            // to leave the correction alone.
            const double level = channel.automation[1]->valueAt(beat) / 0.5;
            EXPECT_NEAR(dbFromGain(played.left * level / wanted.left), 0, 0.4) << beat;
            EXPECT_NEAR(dbFromGain(played.right * level / wanted.right), 0, 0.4) << beat;
        }
    }
}

TEST(PanLaw, CompensationKeepsCurvesAndDropsAConstantLane) {
    const AutomationPtr pan = makeLane(AutoKind::pan, {{0, 1}});
    Channel channel;
    channel.automation = {makeLane(AutoKind::volume, {{.time = 0, .value = 0.25, .logicCurve = 9}, {4, 0.5}})};
    compensate(channel, *pan, [](double) { return 2; });
    EXPECT_EQ(channel.automation[0]->points, (Points{{.time = 0, .value = 0.5, .logicCurve = 9}, {4, 1}}));

    channel.automation = {makeLane(AutoKind::volume, {{0, 0.25}, {4, 0.25}})};
    compensate(channel, *pan, [](double) { return 2; });
    // A lane that stays level is not needed: 0.25 times 2 goes into the channel's volume instead.
    EXPECT_THAT(channel.automation, IsEmpty());
    EXPECT_EQ(channel.volume, 0.5);
}

TEST(PanLaw, PrunesPointsThatAddNothing) {
    // Pruning::straightOnly removes just the points on a straight line between their neighbours,
    // so (1, 1) goes in the first case but stays in the second, where the point before it holds.
    // Pruning::all also removes level ends and repeats, such as (0, 1) and (4, 3) in the third.
    const std::tuple<Pruning, Points, Points> cases[] = {
        {Pruning::straightOnly, {{0, 0}, {1, 1}, {2, 2}, {3, 2}}, {{0, 0}, {2, 2}, {3, 2}}},
        {Pruning::straightOnly, {{0, 0, true}, {1, 1}, {2, 2}}, {{0, 0, true}, {1, 1}, {2, 2}}},
        {Pruning::all, {{0, 1}, {1, 1}, {2, 3}, {2, 3, true}, {4, 3}}, {{1, 1}, {2, 3, true}}},
        {Pruning::all, {{0, 1, true}, {2, 1, true}, {2, 5}}, {{0, 1, true}, {2, 5}}}};
    for (const auto& [pruning, points, expected] : cases) {
        const AutomationPtr lane = makeLane(AutoKind::volume, points);
        prune(*lane, pruning);
        EXPECT_EQ(lane->points, expected);
    }
}

TEST(PanLaw, ALevelAboveTheFaderMovesToAGainDeviceOrIsReported) {
    Project song;
    Channel& channel = *addTrack(song, "Lead")->channel;
    channel.volume = song.master->volume = 4;
    channel.sends = {{{}, 1, SendMode::pre}, {{}, 1, SendMode::post}};
    EXPECT_EQ(fitFader(song, writerHolds(DAWFormat::logic)), 2);

    EXPECT_DOUBLE_EQ(channel.volume, gainFromDB(6));
    EXPECT_EQ(channel.plugins.at(0)->stock->params.at("gain"), 6.0412);
    // A volume of 4 is +12.04 dB, of which the fader takes 6 and the Gain device 6.04. The
    // pre-fader send now gets the signal with that gain on it, so it is lowered by as much; the
    // post-fader send hears the same total as before.
    EXPECT_NEAR(channel.sends[0].gain, gainFromDB(6) / 4, 1e-12);
    EXPECT_EQ(channel.sends[1].gain, 1);
    EXPECT_THAT(song.warnings, ElementsAre("Lead: volume +12.04 dB is above the fader's +6.0 dB: 6.04 dB of it on a "
                                           "Gain device after the inserts"));
    ASSERT_THAT(song.todo, SizeIs(1));
    EXPECT_EQ(song.todo[0]->track, "Master");
    EXPECT_THAT(song.todo[0]->problem, HasSubstr("6.0 dB of it is not played"));

    // Reason's Gain Tool takes its top as Reason shows it, to a tenth of a decibel; the rest is reported.
    Project loud;
    Channel& lead = *addTrack(loud, "Lead")->channel;
    lead.volume = gainFromDB(40) * writerHolds(DAWFormat::reason).faderMax.value();
    EXPECT_EQ(fitFader(loud, writerHolds(DAWFormat::reason)), 1);
    // Of the 40 dB above the fader's top the device takes 18.1, which leaves the 21.9 dB reported
    // below.
    EXPECT_EQ(lead.plugins.at(0)->stock->params.at("gain"), 18.1);
    ASSERT_THAT(loud.todo, SizeIs(1));
    EXPECT_THAT(loud.todo[0]->problem, HasSubstr(": 21.9 dB of it is not played"));
}

}  // namespace
}  // namespace trell

/*
 * Pins the numbers that automation gives: a lane's value between its points, the seconds that a
 * tempo map counts, and the points that stand in for curves. The evaluation tests only read what
 * they build, while the flattening tests change a lane or song in place and then look at the
 * points left in it.
 */
#include "model/Curves.h"
#include "model/Flatten.h"
#include "support/Songs.h"
#include "support/Testing.h"

namespace trell {
namespace {

constexpr BezierCurve easeInOut{0.42, 0, 0.58, 1};

// The segment falls to 0 at beat 1. Hold outranks both curves, and a Bezier outranks the Logic
// curve unless its handles lie on the diagonal, as in row 3, which gives the Logic value 0.66667.
// Volume bends the square root of the gain, so 0.66667 squared is 0.44444. The send's 4 is above
// the top of the fader and reads as (127 / 90) squared.
TEST(ValueAt, FollowsTheShapeOfTheSegmentsFirstPoint) {
    const struct {
        AutoKind kind;
        AutoPoint from;
        double beat;
        double expected;
    } cases[] = {
        {AutoKind::pan, {0, 1}, 0.25, 0.75},
        {AutoKind::pan, {0, 1, true, easeInOut, 10}, 0.99, 1},
        {AutoKind::pan, {0, 1, false, easeInOut, 10}, 0.25, 1 - 0.12916},
        {AutoKind::pan, {0, 1, false, BezierCurve{0.3, 0.3, 0.7, 0.7}, 10}, 0.5, 0.66667},
        {AutoKind::pan, {0, 1, false, {}, -10}, 0.5, 0.33333},
        {AutoKind::volume, {0, 1, false, {}, 10}, 0.5, 0.44444},
        {AutoKind::send, {0, 4, false, {}, 10}, 0, 1.99123},
    };
    for (const auto& row : cases) {
        EXPECT_NEAR(makeLane(row.kind, {row.from, {1, 0}})->valueAt(row.beat), row.expected, 1e-5) << &row - cases;
    }
    for (const int amount : {-30, 20}) EXPECT_NEAR(logicCurveX(logicCurveY(0.25, amount), amount), 0.25, 1e-12);
}

TEST(ValueAt, HandlesEndsAndJumps) {
    const AutomationPtr lane = makeLane(AutoKind::pan, {{1, 10}, {2, 20}, {2, 30}, {3, 40}});
    EXPECT_EQ(lane->valueAt(0), 10);
    EXPECT_EQ(lane->valueAt(2), 30);
    EXPECT_EQ(lane->valueAt(9), 40);
    // Until a default is set, the time before the first point takes that point's value.
    lane->defaultValue = 5;
    EXPECT_EQ(lane->valueAt(0), 5);
}

TEST(TempoMap, ConvertsAcrossChanges) {
    // The points come unsorted and two share beat 0, where the last, 120, wins. Four beats then
    // take 2 s and four more at 60 take 4 s, so beat 8 falls at 6 s.
    const TempoMap map({{4, 60}, {0, 90}, {0, 120}});
    EXPECT_EQ(map.b2s(8), 6);
    EXPECT_EQ(map.b2s(-2), -1);
    EXPECT_EQ(map.s2b(3), 5);
    EXPECT_THAT(TempoMap({{4, 100}}).secs(), ElementsAre(0, 2.4));
}

TEST(TempoSteps, TakeEachStepsMiddleAndAreBounded) {
    const auto steps = tempoSteps(*makeLane(AutoKind::tempo, {{0, 120}, {1, 180}}), 100);
    ASSERT_THAT(steps, SizeIs(17));
    // The ramp of 60 bpm makes 16 steps of 3.75, so the first one's middle is 120 + 1.875.
    EXPECT_EQ(steps[0], (TempoPoint{0, 121.875}));
    EXPECT_EQ(steps[15], (TempoPoint{0.9375, 178.125}));
    EXPECT_EQ(steps[16], (TempoPoint{1, 180}));
    EXPECT_THROW(tempoSteps(*makeLane(AutoKind::tempo, {{0, 120}, {1e300, 180}}), 100), ConversionError);
}

TEST(Flatten, EachMethodInsertsItsOwnNumberOfPoints) {
    const auto fixed = [](Automation& lane) { return flattenLane(lane); };
    const struct {
        int (*flatten)(Automation&);
        AutoPoint from;
        int replaced;
        size_t inserted;
    } cases[] = {
        {fixed, {0, 0, false, easeInOut}, 1, 15},
        {fixed, {0, 0, true, easeInOut}, 0, 0},
        {fixed, {0, 0}, 0, 0},
        {flattenLaneBounded, {0, 0, false, easeInOut}, 1, 7},
        {flattenLaneBounded, {0, 1, false, easeInOut}, 0, 0},
        {flattenLaneBounded, {0, 0}, 0, 0},
        {flattenLogicLane, {0, 0, false, {}, 10}, 1, 12},
    };
    for (const auto& row : cases) {
        const AutomationPtr lane = makeLane(AutoKind::pan, {row.from, {1, 1}});
        EXPECT_EQ(row.flatten(*lane), row.replaced) << &row - cases;
        EXPECT_THAT(lane->points, SizeIs(row.inserted + 2)) << &row - cases;
        EXPECT_EQ(lane->points[0], (AutoPoint{0, row.from.value, row.from.hold}));
    }
}

TEST(Flatten, StraightVolumeRampsGainPointsForCubeRootFaders) {
    Project song;
    song.master->automation = {makeLane(AutoKind::volume, {{0, 1}, {4, 0.5}})};
    // The ramp is no curve and so is not counted, yet it gains points on the same straight line in
    // gain.
    EXPECT_EQ(flattenCurvesBounded(song, "DAWproject"), 0);
    EXPECT_EQ(song.master->automation[0]->points,
              (std::vector<AutoPoint>{{0, 1}, {1, 0.875}, {2, 0.75}, {3, 0.625}, {4, 0.5}}));
    EXPECT_THAT(song.warnings, ElementsAre(StartsWith("3 points added to volume / send ramps")));
}

}  // namespace
}  // namespace trell

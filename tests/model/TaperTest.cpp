/*
 * Checks the conversions between gain and the fader scales of Logic and Live, and the redrawing of
 * automation that a scale bends. Single levels are tested first, then whole lanes, where a ramp
 * that is straight on one scale needs extra points on the other.
 */
#include "base/Numbers.h"
#include "model/Curves.h"
#include "model/LiveTaper.h"
#include "model/LogicTaper.h"
#include "support/Songs.h"
#include "support/Testing.h"

namespace trell {
namespace {

using LiveTaper::Fader;

TEST(LogicTaper, HoldsTheTypedLevelsExactly) {
    // The top byte is the fader value, 90 at 0 dB. The square law behind gain(), where 63 gives
    // (63 / 90) squared = 0.49, would put -6 dB near 63.72 and not at the stored 63.78, so typed
    // levels need a table.
    const std::pair<double, uint32_t> cases[] = {{0, 0x5A000000}, {-6, 0x3FC78F3C}, {-18, 0x1FEEE665}, {6, 0x7F000000}};
    for (const auto& [decibels, stored] : cases) {
        EXPECT_EQ(LogicTaper::fixed(gainFromDB(decibels)), stored);
        EXPECT_EQ(LogicTaper::gainOfFixed(stored), gainFromDB(decibels));
    }
    EXPECT_DOUBLE_EQ(LogicTaper::gain(63), 0.49);
    // A level this close to -3 dB takes the table's entry, which is indexed in tenths of a
    // decibel.
    EXPECT_EQ(LogicTaper::fixed(gainFromDB(-3.00001)), LogicTaper::tableEntry(-30));
    EXPECT_EQ(LogicTaper::fixed(NAN), 0);
}

TEST(LiveTaper, MapsGainsToPositionsAndBack) {
    EXPECT_DOUBLE_EQ(LiveTaper::position(1, Fader::volume), 0.85);
    EXPECT_EQ(LiveTaper::position(1, Fader::send), 1);
    EXPECT_EQ(LiveTaper::position(0, Fader::volume), 0);
    for (const double position : {0.0, 0.01, 0.4, 0.85, 1.0}) {
        EXPECT_NEAR(LiveTaper::position(LiveTaper::gain(position, Fader::send), Fader::send), position, 1e-12);
    }
}

TEST(LiveTaper, RedrawsRampsInBothDirections) {
    const std::vector<AutoPoint> ramp{{0, 0.01}, {4, 1}};
    const AutomationPtr read = makeLane(AutoKind::volume, ramp);
    LiveTaper::readLane(*read);
    // Beat 1.2 is 0.3 of the way, and the ramp has to be straight in fader position, from 0.157 to
    // 0.85, not in gain.
    EXPECT_NEAR(LiveTaper::position(read->valueAt(1.2), Fader::volume), 0.1569765 * 0.7 + 0.85 * 0.3, 0.003);
    EXPECT_EQ(LiveTaper::writeLane(*read)->points, ramp);

    const AutomationPtr written = LiveTaper::writeLane(*makeLane(AutoKind::volume, ramp));
    LiveTaper::readLane(*written);
    // The other way round, the ramp stays straight in gain: 0.01 + 0.3 * 0.99 = 0.307.
    EXPECT_NEAR(written->valueAt(1.2), 0.307, 0.006);
}

TEST(LiveTaper, FitsLogicCurvesWithinOnePercent) {
    Project song;
    const std::vector<AutoPoint> curve{{.time = 2, .value = 0.1, .logicCurve = 60}, {6, 1}};
    song.master->automation = {makeLane(AutoKind::pan, curve), makeLane(AutoKind::volume, curve)};
    EXPECT_EQ(LiveTaper::fitLogicCurves(song), 2);
    const Automation& pan = *song.master->automation[0];
    EXPECT_EQ(pan.points[0].logicCurve, 0);
    for (const double beat : {3.0, 4.5, 5.7})
        EXPECT_NEAR(pan.valueAt(beat), segValue(curve[0], curve[1], beat, false), 0.01);
    EXPECT_TRUE(song.master->automation[1]->points[0].livePosition);
    EXPECT_THAT(song.warnings, ElementsAre(StartsWith("2 Logic automation curves")));
}

}  // namespace
}  // namespace trell

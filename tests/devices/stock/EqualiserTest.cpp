/*
 * Checks how the equalisers of Live and Logic map to one neutral list of bands plus an output
 * gain, and back. Reading undoes each device's own gain and Q laws; writing has to fit bands into
 * a fixed number of slots, and reports through the collected lines what it dropped, approximated
 * or clamped. Several expectations depend on the exact order and wording of those lines.
 */
#include "StockTesting.h"
#include "devices/stock/eq/LiveEQ.h"
#include "devices/stock/eq/LogicEQ.h"

namespace trell::StockEQ {
namespace {

using enum EqBandType;
using StockFX::into;
using StockFX::Lines;

TEST(EqEight, IsReadWithItsScaleAndQLaws) {
    // The scale multiplies band gains, 60 * 0.5 = 30, but not the global gain, which stays 2. The
    // notch loses its stored gain of 6.
    const Eq8Settings settings{
        .bands = {{true, 9, 500, 60, 1}, {false, 2, 80, 6, 0.71}, {true, 4, 50, 6, 2}, {true, 7, 9000, 0, 1}},
        .globalGain = 2,
        .scale = 0.5};
    const Eq expected{{{bell, 500, 30, 15.1803},
                       {lowShelf, 80, 3, 0.7084, false},
                       {notch, 50, 0, 2},
                       {lowPass, 9000, 0, 1, true, 48}},
                      2};
    EXPECT_TRUE(eqClose(eqFromEq8(settings), expected));
}

TEST(EqEight, TakesWhatFitsAndSaysWhatDoesNot) {
    // Of twelve bands the band-pass goes first, then the switched-off bell gives way without a
    // message; ten remain for eight places, hence two left out. The high-pass thus lands in band
    // 0. The gain of 20 exceeds 15, so the scale becomes 20 / 15 and the shelf's -10 is stored as
    // -7.5.
    Eq eq{{{bandPass, 100},
           {bell, 1, 0, 1, false},
           {highPass, 30, 0, 1, true, 30},
           {bell, 200, 20},
           {highShelf, 5000, -10, 3}},
          13};
    eq.bands.resize(12, {bell, 1000});
    Lines said;
    const Eq8Settings written = eq8Values(eq, into(said));
    ASSERT_THAT(written.bands, SizeIs(8));
    EXPECT_EQ(written.bands[0].mode, 1);
    EXPECT_DOUBLE_EQ(written.scale, 4.0 / 3);
    EXPECT_DOUBLE_EQ(written.bands[2].gain, -7.5);
    EXPECT_EQ(written.bands[2].q, 18);
    EXPECT_THAT(said,
                ElementsAre("band-pass band(s) left out (EQ Eight has none)", "2 band(s) left out (EQ Eight has 8)",
                            "approximated: 30 dB/oct cut as 12 dB/oct", "clamped to EQ Eight's range: Q, output gain"));
}

TEST(EqThree, BecomesTwoShelvesAndABell) {
    Lines said;
    // The bell sits at the geometric mean of the crossovers, sqrt(250 * 2500) = 790.569, with Q
    // 790.569 / (2500 - 250) = 0.35136. A gain of zero has no finite dB value and reads as -30.
    const Eq expected{
        {{lowShelf, 250, -30, 0.7071}, {bell, 790.569, -6.0206, 0.35136}, {highShelf, 2500, -30, 0.7071}}};
    EXPECT_TRUE(eqClose(eqFromEq3({.low = {0}, .mid = {0.5}, .high = {1, false}}, into(said)), expected));
    EXPECT_THAT(said, ElementsAre(HasSubstr("; a band switched off as a 30 dB cut")));
}

TEST(ChannelEQ, ReadsABellsQByItsCoupling) {
    // With a stored Q of 1 and 6 dB, the uncoupled bell reads as 10^(-6/40) = 0.70795 and full
    // coupling as 10^(6/40) = 1.41254.
    const struct {
        double coupled, strength, gain, q;
        Lines said;
    } cases[] = {{0, 10, 6, 0.70795},
                 {1, 10, 6, 1.41254},
                 {1, 1, 6, 1.098},
                 {1, -2, -6, 3.075},
                 {1, 3, 6, 1.41254, {"Channel EQ Q-Couple strength 3 not measured: bell Q approximated"}}};
    for (const auto& c : cases) {
        std::vector<double> stored = channelEQParams(Eq{{{bell, 100}}}, {});
        std::tie(stored[10], stored[11], stored[41], stored[42]) = std::tuple(c.gain, 1, c.coupled, c.strength);
        Lines said;
        EXPECT_NEAR(eqFromChannelEQ(stored, into(said)).value().bands[2].q, c.q, 1e-5);
        EXPECT_EQ(said, c.said);
    }
    EXPECT_FALSE(eqFromChannelEQ(std::vector<double>(32)));
}

TEST(ChannelEQ, PlacesBandsInItsFixedSlots) {
    // Active bells are placed by frequency, not list order, so the notch at 100 precedes the bell
    // at 5000, and the switched-off bell follows them. The second low shelf finds its only slot
    // taken; the inactive high-pass yields without being reported.
    const Eq eq{{{highPass, 50, 0, 1, false},
                 {highPass, 90, 0, 1, true, 30},
                 {bell, 5000},
                 {bell, 10, 0, 1, false},
                 {notch, 100},
                 {lowShelf, 80, 6, 2},
                 {lowShelf, 70}}};
    Lines said;
    const std::vector<double> values = channelEQParams(eq, into(said));
    const std::pair<size_t, double> expected[] = {{1, 90},    {2, 4},  {7, 2},   {9, 100}, {10, -24},
                                                  {13, 5000}, {16, 0}, {17, 20}, {24, 0},  {25, 7500}};
    for (const auto& [slot, value] : expected) EXPECT_EQ(values.at(slot), value) << slot;
    EXPECT_THAT(said, ElementsAre(StartsWith("1 band(s) left out"), "approximated: 30 dB/oct cut as 24 dB/oct",
                                  "approximated: notch as a -24 dB bell", "clamped to Channel EQ's range: shelf Q"));
}

TEST(ChannelEQ, KeepsItsOwnSettingsUntilABandChanges) {
    std::vector<double> stored = channelEQParams(Eq{{{bell, 100, 6, 1}, {highShelf, 9000, -4, 0.6}}}, {});
    stored[41] = 1;
    Plugin plugin("Channel EQ");
    plugin.state = channelEQPst(stored);
    plugin.stateExt = ".pst";
    plugin.eq = eqFromChannelEQ(stored);
    EXPECT_NEAR(plugin.eq->bands[6].q, 0.6, 1e-9);
    EXPECT_EQ(channelEQParams(plugin, {})[41], 1);

    plugin.eq->bands[2].gain = 5;
    // An edited band no longer matches the stored state, so the values are built anew with Q
    // coupling off, and must still read back as the edited bands.
    const std::vector<double> rebuilt = channelEQParams(plugin, {});
    EXPECT_EQ(rebuilt[41], 0);
    EXPECT_TRUE(eqClose(eqFromChannelEQ(rebuilt), plugin.eq));
}

TEST(LogicFilters, BecomeOneLowCut) {
    using namespace StockFX;
    EXPECT_THAT(eqFromLogic(hipassID, std::vector{120.0, 5.0}).value().bands,
                ElementsAre(EqBand{highPass, 120, 0, 0.7071, true, 24}));
    EXPECT_THAT(eqFromLogic(lowcutID, std::vector{0.0, 5.0}).value().bands,
                ElementsAre(EqBand{highPass, 10, 0, 0.7071}));
    EXPECT_FALSE(eqFromLogic(lowcutID, std::vector{80.0}));
}

}  // namespace
}  // namespace trell::StockEQ

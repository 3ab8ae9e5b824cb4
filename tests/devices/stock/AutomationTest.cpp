/*
 * Converts automation lanes between the settings of stock devices and the parameters of Live and
 * Logic, and checks both the points and the notes or refusals that come with them. Small helpers
 * make a plugin, put a ramp over four beats on one of its settings and pass it to a writer or
 * reader. Whether a lane can be converted depends on the plugin's current settings as well as on
 * its key, which is why many cases change a setting first. The low and high cut and the drive and
 * output depend on each other, so one lane there can bring a second one with it.
 */
#include "base/Collections.h"
#include "devices/stock/LiveTranslation.h"
#include "devices/stock/LogicTranslation.h"
#include "devices/stock/PluginSettings.h"
#include "devices/stock/automation/CutPair.h"
#include "devices/stock/automation/GlowLanes.h"
#include "devices/stock/automation/LiveLanes.h"
#include "devices/stock/automation/LogicLaneReader.h"
#include "devices/stock/automation/LogicLaneTable.h"
#include "support/Testing.h"

namespace trell::StockAuto {
namespace {

using namespace StockFX;

// Has stock settings only, with no saved plugin state, unlike a plugin that was read from a
// project.
PluginPtr device(std::string_view kind, const Params& params = {}) {
    auto plugin = std::make_shared<Plugin>("Amp");
    plugin->stock = newStock(kind, "", params);
    return plugin;
}

// As read from a Logic project.
PluginPtr logicPlugin(int64_t key, const std::map<size_t, double>& changes = {}) {
    const LogicDevice& logic = logicDevices().at(key);
    std::vector<double> values = logic.defaults;
    // Changes are raw slot values laid over the device's defaults. A slot outside the device
    // throws instead of growing the list.
    for (const auto& [slot, value] : changes) values.at(slot) = value;
    auto plugin = std::make_shared<Plugin>(logic.name);
    plugin->pluginID = logic.pluginID();
    // The saved state and the stock settings come from the same values, so the two views of the
    // device agree.
    plugin->state = logicPst(logic, values);
    plugin->stateExt = pstExt;
    plugin->stock = stockFromLogic(key, values);
    return plugin;
}

// Over four beats.
AutomationPtr ramp(const PluginPtr& plugin, std::string_view key, double from, double to) {
    return std::make_shared<Automation>(target(plugin, key), Points{{0, from}, {4, to}});
}

// Times and values may differ by 0.001, but the hold flag must match exactly. A wrong count ends
// this helper only; the calling test goes on.
void expectPoints(const Points& actual, const Points& expected) {
    ASSERT_THAT(actual, SizeIs(expected.size()));
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].time, expected[i].time, 1e-3) << i;
        EXPECT_NEAR(actual[i].value, expected[i].value, 1e-3) << i;
        EXPECT_EQ(actual[i].hold, expected[i].hold) << i;
    }
}

TEST(PointFitting, CutsOnlyRampsThatBend) {
    const auto same = [](double x) { return x; };
    const auto square = [](double x) { return x * x; };
    // The second function alone decides whether a ramp is cut. It is straight here, so two points
    // are enough although the first function squares.
    EXPECT_THAT(convertPoints({{0, 0}, {4, 100}}, square, same), SizeIs(2));
    // A held point does not ramp and the jump at beat 4 takes no time, so even a bending function
    // adds nothing.
    EXPECT_THAT(convertPoints({{0, 0, true}, {4, 100}, {4, 0}}, same, square), SizeIs(3));
    const Points cut = convertPoints({{0, 0}, {4, 100}}, same, square);
    ASSERT_THAT(cut, SizeIs(9));
    // The ramp is cut into eight equal pieces, half a beat each. Values come from the first
    // function, so point 7 is 7/8 of 100 and not its square.
    EXPECT_EQ(cut[7], (AutoPoint{3.5, 87.5}));
}

TEST(PointFitting, FindsWhereARampMeetsTheDevicesRange) {
    const TwoWayMapping unit{[](double x) { return std::clamp(x, 0.0, 1.0); }, [](double x) { return x; }};
    // The ramp rises 1.5 in 4 beats and needs 0.5 to reach the limit 1, at beat 4/3. The corner is
    // only added: the end point keeps its value 2, and clamping is left to the conversion.
    expectPoints(rangeCorners({{0, 0.5}, {4, 2}}, unit), {{0, 0.5}, {4.0 / 3, 1}, {4, 2}});
    expectPoints(rangeCorners({{0, -1}, {3, 2}}, unit), {{0, -1}, {1, 0}, {2, 1}, {3, 2}});
    // A ramp wholly outside the range never meets a limit and gets no corner.
    expectPoints(rangeCorners({{0, 2}, {4, 3}}, unit), {{0, 2}, {4, 3}});
}

TEST(Taper, MapsValuesToPositionsAndBack) {
    const struct {
        const char *deviceClass, *path;
        double value, position;
    } cases[] = {{"Compressor2", "Ratio", 4, 0.25},  {"Limiter", "Ceiling", -24, 0},
                 {"GlueCompressor", "Range", 0, -1}, {"Gate", "Threshold", 1, 0.85},
                 {"Reverb", "PreDelay", 1, 0},       {"StereoGain", "Gain", 1, 4.563e-6}};
    for (const auto& row : cases) {
        const Taper& taper = liveEntry(row.deviceClass, row.path)->taper.value();
        // Positions are not confined to 0 to 1; the Range row expects -1.
        EXPECT_NEAR(livePos(taper, row.value), row.position, 1e-5) << row.path;
        // The way back starts from the computed position, not from the rounded one in the table,
        // so it can be held to a much tighter tolerance.
        EXPECT_NEAR(liveIpos(taper, livePos(taper, row.value)), row.value, 1e-9) << row.path;
    }
}

TEST(LiveLanes, ASweepPlaysTheSameOnEitherSide) {
    const PluginPtr filter = device("autofilter");
    const AutomationPtr straight = ramp(filter, "cutoff", 100, 10000);
    const LiveEnvelope written = liveWriter(*straight, *filter, "AutoFilter2", 48000, 120);
    EXPECT_EQ(written.path, "Filter_Frequency");
    Points logarithms = written.lane->points;
    // The written points are in Hz but are meant to be joined by straight lines in pitch. Taking
    // logarithms lets the linear walk below follow them that way, and exp() turns the result back
    // into Hz.
    for (AutoPoint& point : logarithms) point.value = std::log(point.value);

    // Read as a Live lane, the same two points mean an even sweep in pitch: halfway it is at 1000
    // Hz, not at 5050.
    const auto read =
        liveReader(*straight, filter, {"AutoFilter2", "Filter_Frequency", [](auto) { return 0.0; }, 48000});
    ASSERT_THAT(read, SizeIs(1));
    SideWalk sides(logarithms, {});
    for (double beat = 0; beat <= 4; beat += 0.1) {
        // 110 Hz is about one percent of the sweep, the error allowed for joining a limited number
        // of points.
        EXPECT_NEAR(std::exp(sides.at(beat).after), straight->valueAt(beat), 110) << beat;
        EXPECT_NEAR(read[0]->valueAt(beat), 100 * std::pow(100, beat / 4), 110) << beat;
    }
}

TEST(LiveLanes, SaysWhatItAlteredOrWhyItCannotWrite) {
    // An empty path marks a refusal, and the note then gives the reason. With a path, the note
    // tells what was altered, if anything. The two predelay rows show the border: 300 to 400 is
    // refused, while 100 to 400 still reaches into the range and is clamped.
    const struct {
        const char *deviceClass, *key;
        Params settings;
        double from, to;
        const char *path, *note;
    } cases[] = {
        {"Delay",
         "time_r",
         {{"sync", 0}, {"link", 1}, {"time_r", 500}, {"beats_r", 1}},
         100,
         200,
         "DelayLine_TimeL",
         "approximated: the right delay time lane written as Live's TimeL (Link on: both sides follow it)"},
        {"Delay",
         "time_l",
         {},
         100,
         200,
         "",
         "Live's Delay does not use 'DelayLine_TimeL' in the mode it is written in"},
        {"Reverb", "freeze", {}, 0, 1, "", "Live's Reverb has no parameter that carries 'freeze'"},
        {"Reverb", "predelay", {}, 300, 400, "", "Live's Reverb does not follow 'predelay' in its current mode"},
        {"Reverb", "predelay", {}, 100, 400, "PreDelay", "clamped to Live's range: predelay"},
        {"Overdrive", "drive", {}, 0, 12, "Drive", ""},  // the device's own note is not the lane's
    };
    for (const auto& row : cases) {
        const PluginPtr plugin = device(lookUp(liveKind, row.deviceClass).value(), row.settings);
        const auto written = liveWriter(*ramp(plugin, row.key, row.from, row.to), *plugin, row.deviceClass, 48000, 120);
        EXPECT_EQ(written.path, row.path);
        EXPECT_EQ(written.note, row.note);
        // There is a lane exactly when there is a path, so callers can test either.
        EXPECT_EQ(written.lane == nullptr, written.path.empty());
    }
}

TEST(LiveLanes, EveryMeasuredParameterFollowsItsKey) {
    for (const auto& [deviceClass, kind] : liveKind) {
        const PluginPtr plugin = device(
            kind,
            {{"sync", 0}, {"lfo_sync", 0}, {"low_cut", 100}, {"output", -3}, {"reduction", -30}, {"threshold", -20}});
        for (const LiveLane& entry : liveEntries(deviceClass)) {
            const std::string_view key = entry.keys.front();
            const double setting = valueOf(plugin->stock, key);
            // Stays close to the current setting so that the range does not matter much. The extra
            // 0.2 on both sides keeps it a real ramp when the setting is 0.
            const auto lane = ramp(plugin, key, setting * 0.9 - 0.2, setting * 1.1 + 0.2);
            const LiveEnvelope written = liveWriter(*lane, *plugin, deviceClass, 48000, 120);
            EXPECT_EQ(written.path, entry.path) << written.note;
        }
    }
}

TEST(LogicLanes, EveryGridRisesAndGivesItsStepsBack) {
    size_t entries = 0;
    for (const auto& [key, logic] : logicDevices()) {
        for (const LogicLane& entry : logicEntries(key)) {
            ++entries;
            SCOPED_TRACE(logic.name + " " + std::string(entry.keys.front()));
            EXPECT_TRUE(std::ranges::is_sorted(entry.grid));
            // Neighbouring steps may hold equal values, as 20.5 does twice in the ChromaGlow grid
            // below. The check therefore compares raw values and not step numbers.
            for (const double raw : entry.grid) EXPECT_NEAR(rawOf(entry, vOf(entry, raw)), raw, 1e-9);
        }
    }
    // The loops would pass quietly if a table lost entries; the count catches that.
    EXPECT_EQ(entries, 108u);
}

TEST(LogicLanes, GridsHoldTheMeasuredValues) {
    // Each row names a lane by device and index, the first step to look at, and the values
    // expected from there on.
    const struct {
        int64_t key;
        size_t index, step;
        std::vector<double> values;
    } cases[] = {
        {LogicKey::tapeDelay, 4, 0, {20, 21, 22, 24, 25, 27}},
        {LogicKey::tapeDelay, 4, 106, {9400, 10000, 10600, 11200}},
        {LogicKey::autoFilter, 27, 0, {0, 0.00889, 0.0356, 0.08}},
        {LogicKey::stereoDelay, 2, 244, {249, 250, 252}},
        {LogicKey::chromaVerb, 5, 59, {0.84, 0.85, 0.87, 0.88}},
        {LogicKey::chromaVerb, 5, 195, {82, 85, 89, 92, 96, 100}},
        {LogicKey::chromaGlow, 15, 0, {20, 20.5, 20.5, 21}},
        {LogicKey::chromaGlow, 15, 477, {19400, 19800, 20000}},
    };
    for (const auto& row : cases) {
        // subspan() does not check its bounds, so step plus the number of values must stay within
        // the grid.
        EXPECT_THAT(std::span(logicEntry(row.key, row.index)->grid).subspan(row.step, row.values.size()),
                    ElementsAreArray(row.values));
    }
    EXPECT_EQ(steppedLaneValue(std::vector<double>{0, 0, 5, 10}, 1), 0);
    // Index 25 is a copy of 23, so a change to one has to be written to both. Index 22 is an
    // original and gives no value.
    EXPECT_EQ(logicCopyOf(LogicKey::stereoDelay, 25), 23u);
    EXPECT_EQ(logicCopyOf(LogicKey::stereoDelay, 22), std::nullopt);
}

TEST(LogicLanes, WritesLaneValuesAndNamesTheLanesRange) {
    const PluginPtr delay = device("delay", {{"sync", 0}});
    // Only the first point touches the lane's upper limit of 2000 and the rest lies above it, so
    // nothing is written.
    const LogicWriting writing = logicWriter(*ramp(delay, "time_l", 2000, 3000), *delay, 120);
    EXPECT_EQ(writing.refusal, "Stereo Delay does not follow 'time_l' in its current mode");

    // This ramp starts inside the range, so it is written with its end at the top of the lane,
    // 127, and a note about the clamping.
    const auto written = logicWriter(*ramp(delay, "time_l", 5, 3000), *delay, 120).lanes.at(0);
    EXPECT_EQ(written.index, 2u);
    EXPECT_EQ(written.lane->points.back().value, 127);
    EXPECT_EQ(written.note, "clamped to Stereo Delay's lane range (5 to 2000): time_l");

    const PluginPtr clip = logicPlugin(LogicKey::clipDistortion, {{8, 10}});
    expectPoints(logicWriter(*ramp(clip, "drive", 10, 35), *clip, 120).lanes.at(0).lane->points, {{0, 0}, {4, 50}});
}

TEST(LogicLanes, RefusesWhatWasNotMeasured) {
    const auto refusal = [](const PluginPtr& plugin, std::string_view key) {
        return logicWriter(*ramp(plugin, key, 0, 1), *plugin, 120).refusal;
    };
    // Slot 4 is the switch that changes the meaning of the predelay lane. With it on, writing and
    // reading both refuse, each with its own wording.
    const PluginPtr synced = logicPlugin(LogicKey::chromaVerb, {{4, 1}});
    EXPECT_EQ(refusal(std::make_shared<Plugin>("Amp"), "mix"), "'Amp' is not written as a Logic effect");
    EXPECT_EQ(refusal(device("synth"), "cutoff"), "'cutoff' of Retro Synth has no measured lane scale");
    // value() throws if there was no refusal, so an unexpected success fails here too.
    EXPECT_THAT(refusal(synced, "freeze").value(), StartsWith("Logic's ChromaVerb lane scale for 'freeze' is not"));
    EXPECT_EQ(refusal(synced, "predelay"), "ChromaVerb 'predelay' has a measured lane scale with the switch off only");
    EXPECT_THAT(logicReader(*synced, 3).refusal.value(), HasSubstr("predelay not converted (its lane scale"));
    EXPECT_THAT(logicReader(*synced, 15).refusal.value(), HasSubstr("was not measured in Logic 13"));
}

TEST(LogicLanes, ReadsThroughTheDevice) {
    const auto mix = logicReader(*logicPlugin(LogicKey::chorus), 0).keys.at(0);
    // Stepped reading drops the fraction, 37.9 to 37, while smooth reading keeps it: 37.5 gives
    // 0.375.
    EXPECT_DOUBLE_EQ(mix.stepped(37.9), 0.37);
    EXPECT_DOUBLE_EQ(mix.smooth(37.5), 0.375);
    const auto times = logicReader(*logicPlugin(LogicKey::tapeDelay, {{6, 0}}), 22).keys;
    // One lane can drive several settings; the second key here is the right side's time.
    EXPECT_EQ(times.at(1).key, "time_r");
    EXPECT_DOUBLE_EQ(times.at(1).stepped(127), 4999.9);
    // Slot 22 holds 500, yet lane 23 reads as the full 20000. The reader does not limit one cut by
    // the other.
    EXPECT_EQ(logicReader(*logicPlugin(LogicKey::stereoDelay, {{22, 500}}), 23).keys.at(0).stepped(119), 20000);
}

TEST(CutPair, TheLowCutIsCappedAtTheHighCut) {
    const PluginPtr delay = device("delay", {{"low_cut", 1000}});
    const AutomationPtr low = ramp(delay, "low_cut", 100, 5000);
    const auto high = std::make_shared<Automation>(target(delay, "high_cut"), Points{{0, 2000}});
    // The low cut climbs 4900 Hz in 4 beats and meets 2000 after 1900 of them, at beat 1.551. From
    // there it is held at the high cut.
    expectPoints(capLane(*low, *high)->points, {{0, 100}, {1.551, 2000, true}, {4, 2000}});
    // Ending exactly on the high cut is no crossing, so there is nothing to cap and the result is
    // null.
    EXPECT_EQ(capLane(*ramp(delay, "low_cut", 100, 2000), *high), nullptr);
    // The writer is given both lanes of the device, since the cap depends on where the high cut
    // moves.
    EXPECT_EQ(logicWriter(*low, *delay, 120, std::vector{low, high}).lanes.at(1).note, lowCutNote);

    const auto falling = logicWriter(*ramp(delay, "high_cut", 20000, 200), *delay, 120).lanes;
    std::vector<size_t> indices;
    for (const auto& written : falling) indices.push_back(written.index);
    // The falling high cut passes the low cut, which stands at 1000, so low cut lanes are written
    // as well. The high cut's two lanes come first, then the low cut's, and both end on the same
    // value.
    ASSERT_THAT(indices, ElementsAre(22, 24, 23, 25));
    EXPECT_EQ(falling[0].note, "");
    EXPECT_EQ(falling[2].lane->points.back().value, falling[0].lane->points.back().value);
}

TEST(CutPair, AMovingCutDragsTheOtherAlong) {
    const PluginPtr delay = logicPlugin(LogicKey::stereoDelay, {{22, 1000}});
    const AutomationPtr low = ramp(delay, "low_cut", 100, 3000);
    const auto lanes = capReadLanes({low});
    ASSERT_THAT(lanes, SizeIs(2));
    EXPECT_EQ(lanes[0], low);
    EXPECT_EQ(laneKey(lanes[1]->target), "high_cut");
    // Here the low cut is left alone and the high cut gives way. It stays at its setting of 1000
    // until the low cut gets there, at 4 * 900 / 2900 = 1.241, and then rises with it to 3000.
    expectPoints(lanes[1]->points, {{0, 1000}, {1.241, 1000}, {4, 3000}});

    // When both cuts have a point at the same moment the high cut wins, so the low cut plays at
    // 2000 instead of 5000.
    expectPoints(playedCuts({{{0, 2000}}, 20000}, {{{0, 5000}}, 20}, Coupling::push).low, {{0, 2000}});
    // The cuts cross at beat 2 at 2000 Hz. After that the low cut follows the high cut down,
    // although its own lane goes on rising.
    expectPoints(playedCuts({{{0, 3000}, {4, 1000}}, 0}, {{{0, 1000}, {4, 3000}}, 0}, Coupling::push).low,
                 {{0, 1000}, {2, 2000}, {4, 1000}});
}

TEST(GlowLanes, TheOutputStaysWhereItIsWhileTheDriveMoves) {
    const PluginPtr glow = logicPlugin(LogicKey::chromaGlow);
    const auto written = logicWriter(*ramp(glow, "drive", 0, 30), *glow, 120).lanes;
    // Moving the drive changes the output too, so a second lane is written to make up for it.
    ASSERT_THAT(written, SizeIs(2));
    expectPoints(written[0].lane->points, {{0, 0}, {4, 100}});

    const AutomationPtr heard = glowOutputLane(glow, written[0].lane->points, written[1].lane->points);
    ASSERT_THAT(heard->points, SizeIs(21));
    // Reading both lanes back together must give a nearly constant output over the whole ramp.
    for (const AutoPoint& point : heard->points) EXPECT_NEAR(point.value, -0.84, 0.051);

    // Without the second lane the drive alone shows: by the end the output has dropped to -10.42.
    EXPECT_NEAR(glowOutputLane(glow, written[0].lane->points, {})->points.back().value, -10.42, 1e-9);
    // A drive lane that never moves leaves the output where it is, so no lane is made.
    EXPECT_EQ(glowOutputLane(glow, {{0, 0}, {4, 0}}, {}), nullptr);
}

}  // namespace
}  // namespace trell::StockAuto

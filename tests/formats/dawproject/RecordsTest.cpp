/*
 * Checks the number texts and the point and lane records of the DAWproject format without writing
 * a project file. Number tests compare the short text, which is rounded to a digit count, and the
 * exact text with known strings or with fmt's own fixed output. Record tests send points through
 * encoding and decoding, compare the two ways of writing them, and feed hand-written JSON to the
 * decoders to pin what is rejected. Exact point records keep each double bit for bit, while twin
 * lanes go through six decimals, so their expected values are rounded ones.
 */
#include <fmt/core.h>
#include <gtest/gtest.h>

#include <cmath>

#include "formats/dawproject/format/Numbers.h"
#include "formats/dawproject/format/Records.h"

namespace trell {
namespace {

using namespace DAWproject;

TEST(DAWprojectNumbers, ShortTextDropsTrailingZerosAndWhatIsNotFinite) {
    // Without a digit count the text has at most six decimals. 2.0000004 rounds to 2.000000 and is
    // cut to "2", and -0.0000001 rounds to zero and must lose its sign too. Zeros before the point
    // stay, as in "100".
    const std::pair<double, const char*> cases[] = {
        {120, "120"},      {0.5, "0.5"},    {1.0 / 3, "0.333333"}, {2.0000004, "2"},
        {-0.0000001, "0"}, {-0.0, "0"},     {100, "100"},          {0.1 + 0.2, "0.3"},
        {NAN, "0"},        {INFINITY, "0"}, {-INFINITY, "0"},      {1e20, "100000000000000000000"},
        {-2.5, "-2.5"}};
    for (auto [value, text] : cases) EXPECT_EQ(fmtNum(value), text) << value;
    EXPECT_EQ(fmtNum(0.5, 9), "0.5");
    // Seventeen significant digits are enough to get the same double back, so 0.1 shows its binary
    // error here, while a whole number stays short.
    EXPECT_EQ(exactText(0.1), "0.10000000000000001");
    EXPECT_EQ(exactText(4), "4");
}

TEST(DAWprojectNumbers, ShortTextIsTheValueExactlyRounded) {
    // Short decimals, their neighbours one step away, thirds and sevenths, and large values, at both precisions used.
    std::vector<double> values;
    // Quarters are exact in binary, so with no decimals values such as 0.5 and 2.5 are true ties.
    // Their neighbours one step up and down must fall to either side, which catches rounding done
    // on an already rounded value.
    for (int step = -10'000; step <= 10'000; ++step) {
        const double quarter = step / 4.0;
        values.insert(values.end(), {quarter, std::nextafter(quarter, 1e300), std::nextafter(quarter, -1e300),
                                     step / 3.0, step / 7.0, step / 127.0, step * 1e5 + 0.5e-6, step * 123456.789,
                                     step / 64.0, step / 4096.0, std::ldexp(step, -40)});
    }
    for (const int digits : {0, 6, 9, 17}) {
        for (const double value : values) {
            // fmt's fixed output is the reference, trimmed the way the short text is: -0.0000001
            // at six digits goes from "-0.000000" to "-0." to "-0" to "0".
            std::string expected = fmt::format("{:.{}f}", value, digits);
            while (expected.find('.') != std::string::npos && expected.ends_with('0')) expected.pop_back();
            if (expected.ends_with('.')) expected.pop_back();
            if (expected == "-0") expected = "0";
            // Stops at the first mismatch, as over 200,000 values are tried at each of four digit
            // counts. The message gives the value with 17 digits so the failing double can be
            // rebuilt.
            ASSERT_EQ(fmtNum(value, digits), expected) << fmt::format("{:.17g}", value);
        }
    }
}

TEST(DAWprojectRecords, ExactPointsComeBackIdentical) {
    const std::vector<AutoPoint> points{
        {.time = 1.0 / 3, .value = -2.0 / 7, .hold = true},
        {.time = 4, .value = 0.1, .curve = BezierCurve{0.1, 0.2, 0.3, 1.0 / 3}, .logicCurve = -5}};
    EXPECT_EQ(decPoints(ExtValue::parse(encPoints(points).json())), points);
    // An empty array is a valid list with no points, which differs from the empty result that a
    // faulty list gives.
    EXPECT_EQ(decPoints(ExtValue::Array{}), std::vector<AutoPoint>{});
}

// The text written while a lane is at hand is the text of its values: numbers of every size, curves and steps.
TEST(DAWprojectRecords, PointsWrittenAsTextAreTheTextOfTheirValues) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<AutoPoint> points{
        {.time = 0, .value = 1},
        {.time = 1.0 / 3, .value = -2.0 / 7, .hold = true},
        {.time = 1e21, .value = 1e-7, .curve = BezierCurve{0.1, 0.2, 0.3, 1.0 / 3}, .logicCurve = -5},
        {.time = 123456789.125, .value = -0.0, .logicCurve = 3},
        {.time = 5e-324, .value = std::numeric_limits<double>::max()},
        {.time = inf, .value = -inf},
    };
    // Tries each prefix from no points up to the full list, so the empty list and the separators
    // between points are covered. The leading "x" shows that the text is appended and what was
    // there before is kept.
    for (size_t n = 0; n <= points.size(); ++n) {
        const std::vector<AutoPoint> some(points.begin(), points.begin() + static_cast<int64_t>(n));
        std::string text = "x";
        appendPointsText(some, text);
        EXPECT_EQ(text, "x" + encPoints(some).json()) << n;
    }
}

TEST(DAWprojectRecords, PointListsWithOneFaultAreRejectedWhole) {
    // Each text has a single fault. In the sixth the first point is sound and only the second is
    // bad, yet no part of the list may come back.
    const char* cases[] = {
        R"([["0","1","linear",null]])",                           // four values
        R"([["0","1","linear",["0","0","1"],0]])",                // a curve of three
        R"([["0","1","Linear",null,0]])",                         // a capital letter
        R"([["0","inf","hold",null,0]])",                         // not finite
        R"([["0","1","hold",null,"2"]])",                         // a Logic curve that is no integer
        R"([["0","1","hold",null,0],[" 1","1","hold",null,0]])",  // a blank
        R"({"a":1})",
    };
    for (const char* text : cases) EXPECT_FALSE(decPoints(ExtValue::parse(text))) << text;
}

TEST(DAWprojectRecords, LaneObjectsNeedTheirController) {
    // The controller goes in bare, so it can be null or a number, while the kind is put between
    // quotes. The format string takes the controller first, the reverse of the lambda's own
    // parameters.
    const auto lane = [](const char* kind, const char* controller) {
        return ExtValue::parse(fmt::format(R"({{"channel":2,"controller":{},"default":null,"kind":"{}",)"
                                           R"("points":[["0","64","linear",null,0]]}})",
                                           controller, kind));
    };
    // A midi_cc lane must name a controller and a pitch_bend lane must not. A volume lane is
    // refused here even with the controller null.
    EXPECT_EQ(decLane(lane("midi_cc", "null")), nullptr);
    EXPECT_EQ(decLane(lane("pitch_bend", "3")), nullptr);
    EXPECT_EQ(decLane(lane("volume", "null")), nullptr);
    const AutomationPtr bend = decLane(lane("pitch_bend", "null"));
    ASSERT_NE(bend, nullptr);
    EXPECT_EQ(bend->target.midiChannel, 2);
    const AutomationPtr wheel = decLane(lane("midi_cc", "1"));
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->target.controller, 1);
    // The key joins kind, channel and controller, with "-" for no controller, so lanes on the same
    // channel stay distinct.
    EXPECT_EQ(laneKey(*wheel), "midi_cc|2|1");
    EXPECT_EQ(laneKey(*bend), "pitch_bend|2|-");
}

TEST(DAWprojectRecords, TwinLanesKeepSixDecimals) {
    const auto plugin = std::make_shared<Plugin>("Echo");
    Automation lane(AutoTarget{.kind = AutoKind::pluginParam, .paramID = "7", .paramName = "Mix"},
                    {{.time = 1.0 / 3, .value = 0.1234567, .hold = true}}, 0.5, "live");
    ExtValue written = twinLane(lane);
    // The plugin is handed in by the caller and not taken from the written lane, whose target had
    // none. The lane refers to it weakly, so the local pointer has to stay alive for the lock
    // below.
    const AutomationPtr read = twinLaneRead(written, plugin);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->points.at(0).time, 0.333333);
    EXPECT_EQ(read->points.at(0).value, 0.123457);
    EXPECT_TRUE(read->points.at(0).hold);
    EXPECT_EQ(read->target.plugin.lock(), plugin);
    EXPECT_EQ(read->source, "live");
    EXPECT_FALSE(read->points.at(0).curve);
    // Unlike the strict point lists above, an unknown word here does not reject the lane: "Hold"
    // with a capital is read as a point that does not hold.
    const ExtValue capital = ExtValue::parse(R"({"points":[["0","1","Hold"]]})");
    EXPECT_FALSE(twinLaneRead(capital, plugin)->points.at(0).hold);
    // The blank and the bracket after "Synth" become one underscore, and the closing bracket
    // leaves one at the end.
    EXPECT_EQ(plainName("My Synth (x64)"), "My_Synth_x64_");
}

}  // namespace
}  // namespace trell

/*
 * Checks the translation between Live's device parameters and the neutral stock, in both
 * directions, with a reader over a small table standing for the stored device. Reading starts from
 * defaults, converts units and limits values; older device classes are first restated as their
 * current successors. Writing starts from a stock and a target class, and returns values by path.
 * Whatever cannot be carried over exactly is reported as text, whose wording and order are
 * compared too. Unlisted parameters are not checked, so a table shows only what its case is about.
 */
#include <fmt/format.h>

#include "StockTesting.h"
#include "base/Collections.h"
#include "base/ScopeGuard.h"
#include "devices/stock/LiveLaws.h"
#include "devices/stock/LiveLegacy.h"

namespace trell::StockFX {
namespace {

TEST(LiveDevices, AreReadInNeutralUnits) {
    // Zero linear threshold is held at -240 dB, and list positions beyond either end take the
    // nearest entry, as the Glue ratio 7 and attack -2 show. Utility's Gain is linear, 0.5 giving
    // -6.0206 dB, unless its controller range has a negative minimum: then it is already in dB.
    // The delay's beats of 0 mark a side that runs in milliseconds. At 48000 Hz, Redux2's 12000
    // means downsampling by 4, but its 40000 counts as none.
    const struct {
        const char* deviceClass;
        Params stored;
        Params expected;
        Lines said;
    } cases[] = {
        // clang-format off
        {"Compressor2", {{"Threshold", 0}, {"Ratio", 1e9}, {"Attack", NAN}},
         {{"threshold", -240}, {"ratio", 100000}, {"attack", 1}}},
        {"GlueCompressor", {{"Release", 6}, {"Ratio", 7}, {"Attack", -2}},
         {{"release", 600}, {"auto_release", 1}, {"ratio", 10}, {"attack", 0.01}}},
        {"Delay", {{"DelayLine_TimeL", 0.25}, {"DelayLine_SyncR", 1}, {"DelayLine_SyncedSixteenthR", 6},
                   {"DryWet", 0.25}},
         {{"time_l", 250}, {"beats_l", 0}, {"beats_r", 2}, {"sync", 1}, {"mix_l", 0.1897475}, {"low_cut", 62.5},
          {"high_cut", 16000}},
         {"Delay: one side synced, the other in ms; both written synced (the ms side at its note length)"}},
        {"Echo", {{"ChannelMode", 2}, {"OutputGain", 0.5}}, {{"time_r", 375}, {"feedback_l", 0.5}},
         {"approximated: Echo Mid/Side mode as stereo", "Echo input / output gain not converted"}},
        {"StereoGain", {{"Gain", 0.5}}, {{"gain", -6.0206}}},
        {"StereoGain", {{"Gain", -6}, {"Gain/MidiControllerRange/Min", -35}, {"ChannelMode", 0}},
         {{"gain", -6}, {"mono", 1}}, {"approximated: Utility Left/Right channel mode as mono"}},
        {"Redux2", {{"SampleRate", 12000}}, {{"downsample", 4}}},
        {"Redux2", {{"SampleRate", 40000}, {"BitDepth", 8}}, {{"downsample", 1}, {"bits", 8}}},
        {"Gate", {}, {{"threshold", -20}, {"lookahead", 0}}},
        {"MidiArpeggiator", {{"Mode", 13}, {"TransposeSteps", 3}, {"TransposeDistance", 7}},
         {{"order", 3}, {"octaves", 1}, {"beats", 0.25}},
         {"Arpeggiator transposition steps other than octaves not converted"}},
        {"PingPongDelay", {}, {{"beats_r", 1}, {"time_r", 250}, {"crossfeed_l", 0.5}, {"feedback_l", 0},
                               {"low_cut", 250}, {"high_cut", 4000}},
         {"approximated: ping-pong as crossfeed",
          "approximated: Ping Pong Delay read as Live's current Delay (its settings translated, not measured)"}},
        {"Redux", {{"SampleResMode", 1}, {"SampleResSoft", 4}, {"BitDepthOn", 0}, {"BitDepth", 8}},
         {{"downsample", 4}, {"bits", 16}},
         {"approximated: Redux (Legacy) read as Live's current Redux (its settings translated, not measured)"}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deviceClass);
        Lines said;
        expectValues(stockFromLive(c.deviceClass, readerOf(c.stored), into(said), 48000).value().params, c.expected);
        EXPECT_EQ(said, c.said);
    }
    EXPECT_FALSE(stockFromLive("Eq8", readerOf({}), {}, 48000));
}

// A value that overflows on its way into the neutral unit keeps the kind's default, as the first reading of a key
// counts whatever comes after it.
TEST(LiveDevices, ReadingsGoOverTheDefaultsFirstOfAKeyFirst) {
    // The first wet, 0.25, wins over the later 0.75, and merge cannot displace an own that is
    // already there. Assignment by key is different: it replaces the merged size of 0.5 with
    // 0.125.
    Readings readings{{"wet", 0.25}, {"high_cut", INFINITY}, {"wet", 0.75}, {"own", -0.0}};
    readings.merge({{"own", 3}, {"size", 0.5}});
    readings["size"] = 0.125;
    const Stock stock = stockFromReadings("reverb", "live.Reverb", readings);
    expectValues(stock.params, {{"wet", 0.25}, {"high_cut", 10400}, {"size", 0.125}, {"own", 0}, {"decay", 1.1}});
    // A plain comparison takes -0.0 and 0 as equal, so the sign is tested separately.
    EXPECT_FALSE(std::signbit(stock.params.at("own")));
    EXPECT_EQ(stock.params.size(), kindDefaults("reverb").size() + 1);
    EXPECT_FALSE(stockFromReadings("reverb", "", {{"mine", NAN}}).params.contains("mine"));
    // An unusable first reading still uses up its key: the 2 after it is not taken, and with no
    // default to fall back on the key stays absent.
    EXPECT_FALSE(stockFromReadings("reverb", "", {{"mine", NAN}, {"mine", 2}}).params.contains("mine"));
}

// However many a translator gives, the first reading of each key counts, of the kind's keys and of others.
TEST(LiveDevices, ManyReadingsCountAsFewDo) {
    Readings readings;
    // Seventy keys of its own make the list long enough to catch a lookup that treats long lists
    // differently. The later own3 of 30 must not replace 3.
    for (int key = 0; key < 70; ++key) readings[fmt::format("own{}", key)] = key;
    readings.merge({{"wet", 0.25}, {"own3", 30}, {"wet", 0.75}, {"dry", NAN}});
    const Stock stock = stockFromReadings("reverb", "live.Reverb", readings);
    expectValues(stock.params, {{"wet", 0.25}, {"dry", 1}, {"own3", 3}, {"own69", 69}});
    EXPECT_EQ(stock.params.size(), kindDefaults("reverb").size() + 70);
}

// Automation asks for one value of a device at each point, without the whole stock being made.
TEST(LiveDevices, OneValueIsReadAsTheWholeStockHoldsIt) {
    // BandWidth 1e308 covers a value that overflows during conversion, and Eq8 a class that yields
    // no stock.
    const std::pair<const char*, Params> cases[] = {
        {"Reverb", {{"BandHighOn", 1}, {"BandWidth", 1e308}, {"DecayTime", 3000}}},
        {"Compressor2", {{"Threshold", 0}, {"Ratio", 1e9}}},
        {"Delay", {{"DelayLine_SyncR", 1}, {"DelayLine_SyncedSixteenthR", 6}}},
        {"PingPongDelay", {{"Feedback", 0.3}}},
        {"MidiChord", {{"Shift2", 7}}},
        {"Drift", {{"Filter_Frequency", 800}}},
        {"Eq8", {}},
    };
    for (const auto& [deviceClass, stored] : cases) {
        SCOPED_TRACE(deviceClass);
        const std::optional<Stock> stock = stockFromLive(deviceClass, readerOf(stored), {}, 48000);
        std::vector<std::string> keys{"no_such_key"};
        if (stock) {
            for (const auto& [key, value] : stock->params) keys.push_back(key);
        }
        for (const std::string& key : keys) {
            const double* whole = stock ? findValue(stock->params, key) : nullptr;
            // The comparison is exact, so both ways must do the same arithmetic, fallbacks
            // included. A key the stock lacks, or a device without a stock, answers 0.
            EXPECT_EQ(stockValueFromLive(deviceClass, readerOf(stored), key, 48000), whole ? *whole : 0) << key;
        }
    }
}

TEST(LiveDevices, OlderFiltersAndModulatorsAreRestated) {
    // Cutoff is a note number: 81 lies twelve semitones above 69, so 440 Hz doubles to 880. Eight
    // poles make four notches, and a modulation amount of 13 is held at 1.
    const std::tuple<const char*, Params, Params> cases[] = {
        {"AutoFilter",
         {{"FilterType", 1}, {"Resonance", 0.7}, {"Cutoff", 81}, {"Slope", 1}},
         {{"Filter_Type", 1}, {"Filter_Resonance", 0.178571}, {"Filter_Frequency", 880}, {"Filter_Slope", 0}}},
        {"AutoFilter",
         {{"LegacyMode", 0}, {"Resonance", 0.5}, {"FilterType", 4}, {"Lfo/Type", 5}},
         {{"Filter_Type", 0}, {"Filter_Resonance", 0.4}, {"Lfo_Waveform", 7}}},
        {"Phaser", {{"PoleCount", 8}, {"Lfo/StereoMode", 1}}, {{"Notches", 4}, {"Modulation_PhaseOffset", 0}}},
        {"Chorus", {{"ModAmount", 13}}, {{"Amount", 1}}},
    };
    for (const auto& [older, stored, expected] : cases)
        expectValues(legacyValues(older, {{readerOf(stored), {}}, 48000}), expected);
}

TEST(LiveDevices, AreWrittenInLivesUnitsAndRanges) {
    // Input gain is written by moving the threshold the other way and adding to the output: -20 -
    // 6 = -26 dB is 0.0501 linear. An attack just over 1000 by rounding error is limited without a
    // message, whereas real excess is reported: gain 40 stops at 35 dB, 56.2341 linear. Eight
    // beats have no synced position, so they become 4 seconds at the song's 120 bpm. Pitch 12.5
    // rounds to 13.
    const struct {
        Stock stock;
        Params expected;
        Lines said;
    } cases[] = {
        // clang-format off
        {{"compressor", {{"input_gain", 6}, {"ratio", 2e5}, {"knee", 0.5}, {"attack", 1000.0000005}}},
         {{"Threshold", 0.0501}, {"Gain", 6}, {"Ratio", 3.4028232635611926e38}, {"Knee", 9}, {"Attack", 1000}},
         {"approximated: Auto Gain as Live's makeup", "approximated: knee"}},
        {{"compressor", {{"release", 500}, {"auto_release", 0}}, "live.GlueCompressor"}, {{"Release", 2}}},
        {{"delay", {{"beats_l", 8}, {"beats_r", 0.75}}, "logic.TapeDelay"},
         {{"DelayLine_SyncL", 0}, {"DelayLine_TimeL", 4}, {"DelayLine_SyncedSixteenthR", 2}, {"Filter_On", 0}},
         {"approximated: note length not in Live's sync list: written in ms"}},
        {{"gain", {{"gain", 40}, {"balance", -3}}}, {{"Gain", 56.2341}, {"Balance", -1}},
         {"clamped to Live's range: balance, gain"}},
        {{"gain", {{"gain", -300}}}, {{"Gain", 0}}},
        {{"arpeggiator", {{"sync", 0}, {"rate", 0.5}}}, {{"FreeRate", 1000}}, {"clamped to Live's range: rate"}},
        {{"pitch", {{"pitch", 12.5}}}, {{"Pitch", 13}}},
        {{"bitcrusher", {{"downsample", 1.1}, {"bits", 24}, {"drive", 0}}}, {{"SampleRate", 40000}, {"BitDepth", 16}},
         {"approximated: bit depth above 16 as 16 (Redux's deepest)",
          "approximated: downsampling by less than 1.2 as none (Redux's highest rate is 40 kHz)"}},
        {{"bitcrusher", {{"downsample", 1}, {"bits", 16}, {"drive", 0}}}, {{"SampleRate", 40000}, {"BitDepth", 16}}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stock.kind);
        Lines said;
        expectValues(byPath(liveValues(c.stock, liveTag(c.stock), into(said), usualSong)), c.expected);
        EXPECT_EQ(said, c.said);
    }
}

TEST(LiveDevices, ADelayStaysSyncedWithItsNoteAndOffset) {
    // A linked ping-pong Delay at 1/8 with an offset, whose stored time is long out of date.
    const Params stored{{"DelayLine_Link", 1},          {"DelayLine_SyncL", 1},      {"DelayLine_SyncedSixteenthL", 1},
                        {"DelayLine_OffsetL", -0.0026}, {"DelayLine_TimeL", 0.0011}, {"DelayLine_PingPong", 1}};
    // Only the left side is stored. The link makes the right side take its sync, note and offset,
    // so both are expected below although no right value was given.
    const Stock read = stockFromLive("Delay", readerOf(stored), {}, 48000).value();
    Lines said;
    expectValues(byPath(liveValues(read, "Delay", into(said), usualSong)), {{"DelayLine_SyncL", 1},
                                                                            {"DelayLine_SyncedSixteenthL", 1},
                                                                            {"DelayLine_OffsetL", -0.0026},
                                                                            {"DelayLine_SyncR", 1},
                                                                            {"DelayLine_OffsetR", -0.0026},
                                                                            {"DelayLine_Link", 1}});
    EXPECT_THAT(said, Not(Contains(HasSubstr("sync list"))));

    // Lengths from elsewhere: the nearest note, stretched by the rest, as far as Live's offset reaches.
    const struct {
        // Nearness goes by ratio, not by distance: 1.75 is 0.25 beats from both 1.5 and 2, but 2
        // needs the smaller stretch, 2 * (1 - 0.125). Likewise 4.5 = 4 * (1 + 0.125). Six would
        // need half as much again on top of 4, beyond the offset's reach, so it becomes 3 seconds
        // at 120 bpm.
        double beats;
        Params expected;
        const char* said;
    } lengths[] = {
        {0.5, {{"DelayLine_SyncL", 1}, {"DelayLine_SyncedSixteenthL", 1}, {"DelayLine_OffsetL", 0}}, nullptr},
        {1.75,
         {{"DelayLine_SyncL", 1}, {"DelayLine_SyncedSixteenthL", 6}, {"DelayLine_OffsetL", -0.125}},
         "approximated: note length as Live's nearest synced note and an offset"},
        {4.5,
         {{"DelayLine_SyncL", 1}, {"DelayLine_SyncedSixteenthL", 7}, {"DelayLine_OffsetL", 0.125}},
         "approximated: note length as Live's nearest synced note and an offset"},
        {6,
         {{"DelayLine_SyncL", 0}, {"DelayLine_TimeL", 3}, {"DelayLine_OffsetL", 0}},
         "approximated: note length not in Live's sync list: written in ms"},
    };
    for (const auto& [beats, expected, note] : lengths) {
        SCOPED_TRACE(beats);
        const Stock stock{
            "delay", {{"sync", 1}, {"beats_l", beats}, {"beats_r", beats}, {"time_l", 1}}, "logic.StDelay"};
        Lines notes;
        expectValues(byPath(liveValues(stock, "Delay", into(notes), usualSong)), expected);
        if (note) {
            EXPECT_THAT(notes, Contains(note));
        } else {
            EXPECT_THAT(notes, IsEmpty());
        }
    }
}

TEST(LiveSuite, DecidesWhetherAnEchoStaysOne) {
    // The environment and the override are process-wide and would leak into later tests; the guard
    // clears both however this one ends.
    const ScopeGuard restore([] {
        unsetenv("TRELL_LIVE_SUITE");
        liveSuiteOverride = std::nullopt;
    });
    const Stock echo{"delay", {}, "live.Echo"};
    const std::pair<const char*, const char*> cases[] = {
        {"off", "Echo"}, {"1", "Echo"}, {" No ", "Delay"}, {"", "Delay"}};
    for (const auto& [setting, deviceClass] : cases) {
        // The setting is read anew at each call, and " No " shows that surrounding spaces and
        // capitals do not matter.
        setenv("TRELL_LIVE_SUITE", setting, 1);
        EXPECT_EQ(liveTag(echo), deviceClass) << setting;
    }
    Lines said;
    liveValues(echo, "Delay", into(said), {48000, 120});
    EXPECT_THAT(said, ElementsAre("Echo needs Live Suite, which is not installed: written as Live's Delay"));
    // The override takes precedence over the environment variable, which still holds the loop's
    // last setting.
    liveSuiteOverride = true;
    EXPECT_EQ(liveTag(echo), "Echo");
}

TEST(LiveLaws, MeetTheMeasuredFigures) {
    // A division d stands for 4 * 2^d beats: -1 is 2 beats, and mode 2 lengthens it by half to 3.
    // For 1.25 no such note fits, so mode 3 counts five sixteenths.
    EXPECT_EQ(echoSync(3), (EchoSync{2, -1, 4}));
    EXPECT_EQ(echoSync(1.25), (EchoSync{3, -2, 5}));
    EXPECT_FALSE(echoSync(0.3));
    EXPECT_EQ(echoSyncOffset(0.3).value().division, -3);
    EXPECT_FALSE(echoSyncOffset(20));
    // Division -2.5 must go to -2, one beat, which mode 2 turns into 1.5; going to -3 would give
    // 0.75.
    EXPECT_EQ(echoBeats(2, -2.5, 0), 1.5);
    EXPECT_NEAR(tremoloSquareAmount(0.5), 0.41421356237, 1e-9);
    EXPECT_NEAR(tremoloSquareDepth(0.41421356237), 0.5, 1e-9);

    // Dry is cos(fraction * 90°), wet is sin(fraction * 90°) times the gain, and the gain runs
    // from 0.03 to 1.9953. Levels of 0.5 and 0.5 are met exactly: cos 60° = 0.5 and 0.57735 *
    // 0.866 = 0.5. Dry 0.5 without wet cannot be met, as fraction 0 passes dry at 1, an error of
    // 6.02 dB. For 1 and 1 the gain hits its limit, and the error of 0.973 dB is shared by both.
    const std::pair<ReverbLevels, ReverbMix> mixes[] = {{{0.5, 0}, {0, 1, 6.02}},
                                                        {{0, 0.01}, {1, 0.03, 9.54}},
                                                        {{1, 1}, {0.2957667849, 1.9953, 0.973}},
                                                        {{0.5, 0.5}, {0.6666666667, 0.5773502692, 0}}};
    for (const auto& [levels, expected] : mixes) {
        const ReverbMix mix = liveReverbMix(levels.dry, levels.wet);
        EXPECT_DOUBLE_EQ(mix.fraction, expected.fraction);
        EXPECT_DOUBLE_EQ(mix.gain, expected.gain);
        EXPECT_NEAR(mix.error, expected.error, 0.005);
    }
}

}  // namespace
}  // namespace trell::StockFX

// Every neutral kind, away from its defaults, through each application and back.
#include "StockTesting.h"
#include "devices/stock/PluginSettings.h"

namespace trell::StockFX {
namespace {

struct Trip {
    Params changed;  // the settings that come back different
    Lines notes;     // a part of each message of the writer
};

struct KindCase {
    std::string kind;
    std::string source;
    Params settings;
    Trip live;
    Trip logic;
};

// clang-format off
const KindCase kindCases[] = {
    {"compressor", "", {{"threshold", -12}, {"ratio", 6}, {"attack", 3}, {"release", 200}, {"auto_release", 0},
                        {"makeup", 4}, {"auto_gain", 0}, {"knee", 0.25}, {"rms", 0}, {"mix", 0.8}, {"input_gain", 2}},
     {{{"threshold", -14}, {"makeup", 6}, {"input_gain", 0}}, {"knee"}}, {}},
    {"compressor", "live.GlueCompressor", {{"threshold", -9}, {"ratio", 10}, {"attack", 0.3}, {"release", 400},
                                           {"auto_release", 0}, {"makeup", 3}, {"range", 12}, {"soft_clip", 1}},
     {}, {{{"range", 70}, {"soft_clip", 0}}, {"Range and Soft Clip left out"}}},
    {"delay", "", {{"time_l", 300}, {"time_r", 150}, {"beats_l", 0.75}, {"beats_r", 1.25}, {"feedback_l", 0.6},
                   {"feedback_r", 0.6}, {"mix_l", 0.2}, {"mix_r", 0.4}, {"low_cut", 200}, {"high_cut", 5000}},
     {{{"mix_l", 0.3}, {"mix_r", 0.3}}, {"band-pass", "left/right mix as one"}}, {}},
    {"delay", "live.Echo", {{"beats_l", 1.1}, {"beats_r", 1.0 / 3}, {"feedback_l", 0}, {"feedback_r", 0},
                            {"crossfeed_l", 0.4}, {"crossfeed_r", 0.4}, {"low_cut", 90}, {"high_cut", 9000}},
     {{}, {"crossfeed as ping-pong"}}, {}},
    {"gain", "", {{"gain", -7}, {"phase_l", 1}, {"swap", 1}, {"mono", 1}, {"balance", -0.4}}, {}, {}},
    {"bitcrusher", "", {{"drive", 9}, {"bits", 5}, {"downsample", 6}, {"mix", 0.7}},
     {{{"drive", 0}}, {"drive left out"}}, {}},
    {"gate", "", {{"threshold", -33}, {"hysteresis", 6}, {"reduction", -90}, {"attack", 7}, {"hold", 25},
                  {"release", 80}, {"lookahead", 2}},
     {{{"reduction", -75}, {"lookahead", 1.5}}, {"lookahead", "clamped to Live's range: reduction"}}, {}},
    {"limiter", "", {{"gain", 3}, {"ceiling", -1}, {"release", 90}, {"lookahead", 3}, {"true_peak", 0},
                     {"soft_knee", 0}, {"auto_release", 1}},
     {}, {{{"auto_release", 0}}, {"fixed release"}}},
    {"limiter", "logic.AdLimit", {{"gain", 8}, {"ceiling", -2}, {"lookahead", 6}, {"true_peak", 1}, {"soft_knee", 0}},
     {{}, {"Adaptive Limiter as Live's Limiter"}}, {}},
    {"arpeggiator", "", {{"order", 3}, {"beats", 1.5}, {"octaves", 6}, {"gate", 0.5}, {"latch", 1}},
     {{{"beats", 4.0 / 3}}, {"rate 1.5 beats written as its nearest synced rate 1/3 note"}},
     {{{"octaves", 4}}, {"clamped to Arpeggiator's range: octaves"}}},
    {"pitch", "", {{"pitch", -7}, {"lowest", 36}, {"range", 24}},
     {}, {{{"lowest", 0}, {"range", 127}}, {"the key range"}}},
    {"chord", "", {{"shift1", 4}, {"shift2", -5}, {"velocity2", 0.5}, {"strum", 10}},
     {}, {{{"velocity2", 1}, {"strum", 0}}, {"velocity and chance", "the strum"}}},
};
// clang-format on

void expectTrip(const KindCase& c, const Trip& trip, const std::optional<Stock>& back, const Lines& said) {
    SCOPED_TRACE(c.kind + " " + c.source);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, c.kind);
    Params expected = trip.changed;
    expected.insert(c.settings.begin(), c.settings.end());
    expectValues(back->params, expected);
    ASSERT_THAT(said, SizeIs(trip.notes.size()));
    for (size_t i = 0; i < said.size(); ++i) EXPECT_THAT(said[i], HasSubstr(trip.notes[i]));
}

TEST(StockRoundTrip, ThroughLive) {
    for (const KindCase& c : kindCases) {
        Stock stock = newStock(c.kind, c.source, c.settings);
        stock.target = c.source;
        Lines said;
        const Params stored = byPath(liveValues(stock, liveTag(stock), into(said), usualSong));
        expectTrip(c, c.live, stockFromLive(liveTag(stock), readerOf(stored), {}, usualSong.sampleRate), said);
    }
}

TEST(StockRoundTrip, ThroughLogic) {
    for (const KindCase& c : kindCases) {
        const Stock stock = newStock(c.kind, c.source, c.settings);
        const LogicDevice& device = logicDevice(stock);
        Lines said;
        const Bytes stored = logicPst(device, logicParams(stock, device, into(said), usualSong.bpm));
        expectTrip(c, c.logic, stockFromLogic(device.key(), logicPrm(stored, device.key()).value()), said);
    }
}

}  // namespace
}  // namespace trell::StockFX

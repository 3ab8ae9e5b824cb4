// Every neutral kind, away from its defaults, through each application and back.
#include "StockTesting.h"
#include "devices/stock/PluginSettings.h"

namespace trell::StockFX {
namespace {

// What one application is expected to do to a case. An empty trip means that the listed settings
// come back as they were and the writer says nothing.
struct Trip {
    // Holds the new values, which may offset one another. In Live the first compressor loses its
    // input gain of 2 dB, so the threshold drops from -12 to -14 and the makeup rises from 4 to 6,
    // keeping the result the same.
    Params changed;  // the settings that come back different
    // One entry per message, in the order they are said. Each needs only a distinctive piece, such
    // as "knee", so the rest of the wording may change without touching the table.
    Lines notes;     // a part of each message of the writer
};

// One row of the table: settings to send out, and what each application should do to them. A kind
// may have several rows, since its source affects which device is written and what is lost.
struct KindCase {
    std::string kind;
    // Empty for plain neutral settings, otherwise the device they came from, such as "live.Echo".
    // The Live trip also uses it as the target.
    std::string source;
    // Values should differ from the kind's defaults. A setting that the writer drops would come
    // back at its default, and the loss would go unnoticed if the two were equal.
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
    {"delay", "logic.TapeDelay", {{"time_l", 375}, {"time_r", 375}, {"beats_l", 0.75}, {"beats_r", 0.75},
                                  {"feedback_l", 0.5}, {"feedback_r", 0.5}, {"mix_l", 0.2}, {"mix_r", 0.2},
                                  {"link", 1}},
     {}, {}},
    {"delay", "logic.Echo", {{"beats_l", 1.5}, {"beats_r", 1.5}, {"feedback_l", 0.7}, {"feedback_r", 0.7},
                             {"mix_l", 0.6}, {"mix_r", 0.6}},
     {}, {}},
    {"reverb", "", {{"decay", 3}, {"predelay", 20}, {"size", 0.8}, {"dry", 0.7}, {"wet", 0.2}, {"width", 1.4},
                    {"freeze", 1}, {"mod_depth", 0.4}, {"mod_rate", 2}, {"damp_lo_freq", 150}, {"damp_hi_freq", 7000},
                    {"damp_hi_ratio", 0.5}, {"low_cut", 100}, {"high_cut", 8000}},
     {{{"width", 1.2}}, {"clamped to Live's range: width"}}, {{{"damp_hi_ratio", 0.88}}, {"damping ratios"}}},
    {"reverb", "logic.SilverVerb", {{"predelay", 40}, {"size", 0.3}, {"dry", 0.6}, {"wet", 0.4}, {"mod_depth", 0.7},
                                    {"mod_rate", 3}, {"low_cut", 300}, {"high_cut", 4000}},
     {}, {}},
    {"drive", "", {{"drive", 15}, {"tone", 3000}, {"output", -4}, {"mix", 0.6}, {"level_comp", 0}},
     {{{"output", 0}}, {"drive / tone scales", "output level left out"}}, {{{"mix", 1}}, {"dry/wet left out"}}},
    {"drive", "live.Saturator", {{"drive", 30}, {"tone", 20000}, {"output", -9}}, {}, {}},
    {"drive", "logic.ClipDist", {{"drive", 60}, {"tone", 4000}, {"output", -5}, {"mix", 0.4}},
     {{{"drive", 34.96}, {"tone", 20000}}, {"Clip Distortion as Saturator", "tone left out", "range: drive"}}, {}},
    {"drive", "logic.ChromaGlow", {{"drive", 15}, {"tone", 20000}, {"output", -2.07}, {"mix", 0.9}},
     {{}, {"ChromaGlow as Saturator"}}, {}},
    {"chorus", "", {{"mix", 0.6}, {"depth", 0.4}, {"rate", 2}, {"voices", 2}, {"width", 1.5}},
     {}, {{{"width", 1}}, {"level / width left out"}}},
    {"chorus", "", {{"ensemble", 1}, {"mix", 0.5}, {"depth", 0.7}, {"rate", 3}, {"width", 0.5}, {"level", -3}}, {}, {}},
    {"phaser", "", {{"rate", 2}, {"depth", 0.25}, {"floor", 400}, {"ceiling", 1600}, {"feedback", 0.3}, {"mix", -0.4},
                    {"stages", 6}, {"phase", 270}},
     {}, {}},
    {"phaser", "logic.Microphaser", {{"rate", 1}, {"depth", 0.8}, {"feedback", 0.2}}, {}, {}},
    {"phaser", "", {{"flanger", 1}, {"rate", 0.7}, {"depth", 0.9}, {"feedback", -0.6}, {"mix", 0.8}},
     {{{"feedback", 0.6}}, {"negative feedback as positive"}}, {}},
    {"tremolo", "", {{"depth", 0.6}, {"beats", 0.375}, {"phase", 90}, {"symmetry", 0.3}, {"smoothing", 0},
                     {"offset", 45}},
     {{{"symmetry", 0.5}}, {"square lifts the on-part", "symmetry left out"}}, {}},
    {"autofilter", "", {{"cutoff", 2500}, {"resonance", 0.4}, {"filter", 2}, {"slope", 12}, {"lfo_amount", 0.3},
                        {"lfo_beats", 1.5}, {"lfo_rate", 4}, {"lfo_wave", 4}, {"lfo_phase", 200}, {"env_amount", 0.2},
                        {"env_attack", 300}, {"env_release", 400}, {"drive", 0.1}, {"output", -3}, {"mix", 0.7}},
     {{{"env_attack", 100}}, {"clamped to Live's range: envelope attack"}}, {}},
    {"synth", "", {{"osc1_wave", 1}, {"osc1_pw", 0.3}, {"osc2_wave", 2}, {"osc2_semi", 7}, {"osc2_detune", 12},
                   {"osc_mix", 0.25}, {"filter_slope", 12}, {"cutoff", 1500}, {"resonance", 0.4}, {"key_track", 0.2},
                   {"env_amount", -0.3}, {"flt_attack", 20}, {"flt_decay", 300}, {"flt_sustain", 0.1},
                   {"flt_release", 90}, {"amp_attack", 5}, {"amp_decay", 700}, {"amp_sustain", 0.9},
                   {"amp_release", 250}, {"amp_velocity", 0.8}, {"glide", 120}, {"voices", 8}, {"unison", 0},
                   {"volume", -10}, {"transpose", 7}, {"tune", 10}, {"lfo_wave", 2}, {"lfo_sync", 1},
                   {"lfo_beats", 0.5}, {"lfo_cutoff", 0.3}, {"vibrato", 0.4}},
     {{{"tune", 0}}, {"fine tune"}}, {{{"transpose", 12}}, {"transposes by octaves"}}},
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
    // The callers loop over the whole table, so a failure has to name its row.
    SCOPED_TRACE(c.kind + " " + c.source);
    // A failed ASSERT leaves this function only; the caller's loop goes on with the next row.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, c.kind);
    Params expected = trip.changed;
    // insert keeps keys that are already there, so the changed values win over the ones sent. For
    // the gate in Live, `reduction` stays at -75 and the original -90 is ignored. Starting from
    // the settings instead would lose the changes.
    expected.insert(c.settings.begin(), c.settings.end());
    expectValues(back->params, expected);
    // The sizes must match before the loop indexes `trip.notes`. This also makes an unexpected
    // message fail, even where the row lists none.
    ASSERT_THAT(said, SizeIs(trip.notes.size()));
    for (size_t i = 0; i < said.size(); ++i) EXPECT_THAT(said[i], HasSubstr(trip.notes[i]));
}

// Ties the table to the schema: a kind added to `kinds()` fails here until it has at least one
// row, whatever its source. The two trip tests alone would simply not try it.
TEST(StockRoundTrip, CoversEveryKind) {
    for (const auto& [kind, parameters] : kinds()) {
        EXPECT_THAT(kindCases, Contains(testing::Field(&KindCase::kind, std::string(kind)))) << kind;
    }
}

// Keys of its own are kept, before and after the kind's, and a value of negative zero is zero.
TEST(StockSchema, LaysValuesOverTheKindsDefaults) {
    const Params& defaults = kindDefaults("reverb");
    // More than two defaults ensure that the first and last keys differ and that at least one
    // between them is left untouched.
    ASSERT_THAT(defaults, SizeIs(testing::Gt(2)));
    const std::string& first = defaults.begin()->first;
    const auto& [last, lastDefault] = *defaults.rbegin();
    // "~" sorts after the letters in ASCII, so a key is still waiting when the defaults have run
    // out. The last default is raised by 1 to make sure that it really is replaced.
    const Stock stock = newStock("reverb", "live.Reverb", {{"", 1}, {first, -0.0}, {last, lastDefault + 1}, {"~", 2}});
    Params expected = defaults;
    expected[""] = 1;
    expected[first] = 0;
    expected[last] = lastDefault + 1;
    expected["~"] = 2;
    EXPECT_EQ(stock.params, expected);
    // Negative zero compares equal to zero, so the comparison above cannot tell them apart; only
    // the sign bit can.
    EXPECT_FALSE(std::signbit(stock.params.at(first)));
    EXPECT_EQ(std::tuple(stock.kind, stock.source), std::tuple("reverb", "live.Reverb"));
    EXPECT_EQ(newStock("reverb", "", {}).params, defaults);
}

// Writes each row as Live values and reads them back from memory, with no Live document in
// between. The same tag, song and sample rate serve both directions, since a mismatch would look
// like a lost setting.
TEST(StockRoundTrip, ThroughLive) {
    for (const KindCase& c : kindCases) {
        Stock stock = newStock(c.kind, c.source, c.settings);
        // The target is set before `liveTag` is asked, because the tag and the values are both
        // derived from this stock. The Logic trip sets no target.
        stock.target = c.source;
        Lines said;
        // Flattened to a map by path, the values can be looked up by `readerOf`. This call also
        // fills `said`, so it has to come before the check.
        const Params stored = byPath(liveValues(stock, liveTag(stock), into(said), usualSong));
        expectTrip(c, c.live, stockFromLive(liveTag(stock), readerOf(stored), {}, usualSong.sampleRate), said);
    }
}

TEST(StockRoundTrip, ThroughLogic) {
    for (const KindCase& c : kindCases) {
        const Stock stock = newStock(c.kind, c.source, c.settings);
        // The device is chosen once, and its key is used to encode and to decode, so both sides
        // agree on the parameter layout.
        const LogicDevice& device = logicDevice(stock);
        Lines said;
        // Unlike the Live trip, this one goes through real bytes: the parameters are packed by
        // `logicPst` and unpacked by `logicPrm`, so an error in the encoding shows up too.
        const Bytes stored = logicPst(device, logicParams(stock, device, into(said), usualSong.bpm));
        // value() throws if the bytes cannot be unpacked, which fails the test instead of
        // comparing nothing.
        expectTrip(c, c.logic, stockFromLogic(device.key(), logicPrm(stored, device.key()).value()), said);
    }
}

}  // namespace
}  // namespace trell::StockFX

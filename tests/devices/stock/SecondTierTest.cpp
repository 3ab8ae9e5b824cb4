// Worked figures for the second-tier effects and the synths, each direction on its own.
#include <cmath>

#include "StockTesting.h"
#include "base/Collections.h"
#include "base/Text.h"
#include "devices/stock/effects/ChromaGlow.h"
#include "devices/stock/effects/Lfo.h"
#include "devices/stock/synth/Cutoff.h"

namespace trell::StockFX {
namespace {

using Slots = std::map<size_t, double>;

// Reads a Live device from the parameters listed in `stored`. The song supplies just its sample
// rate here, while writing takes the whole of `usualSong`. A device class that yields no stock
// device ends the test at `value()`.
Stock readLive(std::string_view deviceClass, const Params& stored, const Warn& warn = {}) {
    return stockFromLive(deviceClass, readerOf(stored), warn, usualSong.sampleRate).value();
}

// Goes the other way: builds a stock device of the kind that `liveKind` gives for the class, lays
// `params` over it and collects what would be stored in Live. The class must be in `liveKind`, or
// `value()` throws. The result can go straight back into `readLive`, as the round trip for Drift
// does.
Params writeLive(std::string_view deviceClass, std::string_view source, const Params& params, const Warn& warn = {}) {
    const Stock stock = newStock(lookUp(liveKind, deviceClass).value(), source, params);
    Params stored;
    for (const LiveValue& value : liveValues(stock, deviceClass, warn, usualSong)) {
        // `emplace` keeps the first value of a path and reports a second one. `byPath` would let
        // the later value win in silence, so a parameter written twice could go unnoticed there.
        EXPECT_TRUE(stored.emplace(trimmed(value.path, "="), value.number()).second) << value.path << " twice";
    }
    return stored;
}

// Some rows can be followed by hand. Drift's oscillator transpose of -1 octave and global 3
// semitones make -12 + 3 = -9. An LFO phase of -90 becomes 270, its equal within one turn. A
// Chorus2 output gain of 0 has no level in decibels, so -240 stands for silence. When two Drift
// modulation slots name the same source, the first amount, 0.3, is kept and the second is
// reported, not added to make 0.8.
TEST(SecondTier, ReadsLive) {
    const struct {
        const char* deviceClass;
        // `stored` names just what a row sets; parameters left out take their defaults, which is
        // why the Drift row with nothing stored still has figures to meet. `neutral` names the
        // results worth checking, and further keys in the result pass unseen.
        Params stored, neutral;
        // The warnings in the order they are given, joined by " | ". Left empty, it demands that
        // the conversion says nothing, so a new warning breaks rows that do not mention it.
        const char* said = "";
    } cases[] = {
        {"Reverb",
         {{"MixDirect", 1}, {"BandHighOn", 1}},
         {{"dry", 0}, {"wet", 1}, {"size", 0.7915}, {"decay", 1.2}, {"low_cut", 20}, {"high_cut", 6303.64}}},
        {"Overdrive", {{"Drive", 25}, {"Tone", 100}}, {{"drive", 6}, {"tone", 20000}, {"level_comp", 0}}},
        {"Saturator",
         {{"Type", 4}},
         {{"drive", 22.8}, {"output", -6.15}},
         "Saturator curve type not converted (written as Analog Clip)"},
        {"Saturator", {{"Type", 9}}, {{"drive", -1.04}}, "Saturator curve type not converted (written as Analog Clip)"},
        {"Chorus2",
         {{"Mode", 1}, {"OutputGain", 0}, {"Feedback", 0.2}},
         {{"voices", 3}, {"level", -240}},
         "Chorus-Ensemble feedback not converted"},
        {"PhaserNew",
         {{"Mode", 2}, {"Notches", 3}, {"Modulation_Amount", 0.5}},
         {{"flanger", 1}, {"stages", 6}, {"floor", 100}, {"ceiling", 1600}, {"mix", 1}},
         "approximated: Phaser-Flanger Doubler mode as a flanger"},
        {"AutoPan2",
         {{"Mode", 1}, {"Modulation_TimeMode", 3}, {"TremoloWaveformShape", 1}, {"Modulation_Amount", 0.41421356}},
         {{"depth", 0.5}, {"beats", 1.0 / 3}, {"smoothing", 0}}},
        {"AutoFilter2",
         {{"Lfo_Waveform", 9}, {"Lfo_Phase", -90}},
         {{"lfo_wave", 2}, {"lfo_phase", 270}, {"slope", 24}}},
        {"Drift",
         {},
         {{"osc_mix", 0},
          {"sub_level", 0.886488},
          {"cutoff", 19055},
          {"filter_on", 0},
          {"voices", 32},
          {"volume", -6.0206},
          {"lfo_wave", 5},
          {"amp_decay", 200}}},
        {"Drift",
         {{"Oscillator1_Transpose", -1},
          {"Global_Transpose", 3},
          {"Filter_HiPassFrequency", 500},
          {"Lfo_Mode", 3},
          {"Lfo_SyncedRate", 12}},
         {{"transpose", -9},
          {"osc2_semi", 12},
          {"osc2_wave", 3},
          {"filter_mode", 1},
          {"cutoff", 355},
          {"lfo_beats", 1}},
         "Drift oscillator waveform approximated (Retro Synth has saw, square / pulse, triangle and noise)"},
        {"Drift",
         {{"Filter_ModSource1", 1}, {"Filter_ModSource2", 1}, {"Filter_ModAmount1", 0.3}, {"Filter_ModAmount2", 0.5}},
         {{"env_amount", 0.3}, {"filter_on", 1}},
         "Drift filter modulation 2 (source 1) not converted"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.deviceClass);
        // A fresh list for each row; warnings of one row would otherwise show up in the comparison
        // of the next.
        Lines said;
        // The bound grows with the expected value: 6303.64 Hz may be off by 0.63, while figures
        // below 1 may be off by 0.0001. Expected figures can therefore be rounded to about five
        // digits.
        expectValues(readLive(row.deviceClass, row.stored, into(said)).params, row.neutral);
        EXPECT_EQ(join(said, " | "), row.said);
    }
}

// Tempo enters some rows through `usualSong`: at 120 BPM a beat lasts half a second, so 5 beats
// are 2.5 s or 0.4 Hz, and 0.2 beats are 10 Hz. The first Reverb row keeps 200 Hz as the lower
// edge of a band 9 octaves wide, whose middle is 200 × 2^4.5 = 4525.48 Hz. For Drift, 32 semitones
// split into 2 octaves and 8 semitones, and the 8 is held to 7 and reported.
TEST(SecondTier, WritesLive) {
    const struct {
        const char* deviceClass;
        // The roles are swapped against `ReadsLive`: `neutral` is the input and `stored` the
        // expectation. A phaser mix of -0.3 shows a value that splits in two: `DryWet` gets 0.6,
        // twice its size, and `InvertWet` takes the sign.
        Params neutral, stored;
        const char* said = "";
        // The plug-in the device came from, handed to `newStock`. It matters where the result
        // depends on the origin: the Saturator row expects the ChromaGlow warning, and the Phaser
        // row expects an amount of 0.57312 that it never sets, the same depth that `ReadsLogic`
        // expects of Logic's phaser.
        const char* source = "";
    } cases[] = {
        {"Reverb",
         {{"predelay", 0}, {"low_cut", 200}, {"high_cut", 20000}},
         {{"PreDelay", 0.5}, {"BandHighOn", 0}, {"BandFreq", 4525.48}, {"BandWidth", 9}}},
        {"Reverb",
         {{"predelay", 300}, {"low_cut", 1000}, {"high_cut", 900}, {"damp_hi_ratio", 1.2}},
         {{"PreDelay", 250}, {"BandWidth", 0.5}, {"ShelfHighOn", 0}},
         "approximated: damping above 1 (longer decay) as none | clamped to Live's range: filter bandwidth, predelay"},
        {"Overdrive", {{"tone", 500}}, {{"Drive", 25}, {"Tone", 0}}, "approximated: drive / tone scales"},
        {"Saturator",
         {{"tone", 20000}},
         {{"PreDrive", 7.04}, {"PostDrive", -1.04}},
         "approximated: ChromaGlow as Saturator (Analog Clip)",
         "logic.ChromaGlow"},
        {"PhaserNew",
         {{"mix", -0.3}, {"stages", 200}},
         {{"Modulation_Amount", 0.57312},
          {"DryWet", 0.6},
          {"InvertWet", 1},
          {"Notches", 42},
          {"CenterFrequency", 2694.44}},
         "approximated: sweep range as centre and amount",
         "logic.Phaser"},
        {"AutoPan2",
         {{"smoothing", 0}, {"beats", 5}},
         {{"Modulation_Amount", 1},
          {"Modulation_TimeMode", 0},
          {"Modulation_SyncedRate", 15},
          {"Modulation_Frequency", 0.4}},
         "approximated: Auto Pan-Tremolo's square lifts the on-part by 3.0 dB (Live's tremolo law) | approximated: "
         "synced rate not in Live's list: written in Hz at 120 BPM"},
        {"AutoFilter2",
         {{"slope", 18}, {"lfo_wave", 6}, {"lfo_beats", 0.375}},
         {{"Filter_Slope", 0}, {"Lfo_Waveform", 1}, {"Lfo_TimeMode", 4}, {"Lfo_SyncedRate", 17}},
         "approximated: filter slope"},
        {"Drift",
         {},
         {{"Oscillator1_Type", 4},
          {"Oscillator2_Type", 3},
          {"Filter_Type", 1},
          {"Filter_Frequency", 588.2728},
          {"Global_VoiceMode", 3},
          {"Global_VoiceCount", 2},
          {"Lfo_Shape", 1},
          {"Envelope1_Decay", 1.56}}},
        {"Drift",
         {{"osc2_semi", 32}, {"lfo_sync", 1}, {"lfo_beats", 0.2}},
         {{"Oscillator2_Transpose", 2}, {"Oscillator2_Detune", 7}, {"Lfo_Mode", 0}, {"Lfo_Rate", 10}},
         "approximated: osc 2 pitch | approximated: synced LFO rate as Hz | clamped to Live's range: osc 2 detune"},
        {"Drift",
         {{"vibrato", 0.5}, {"vib_rate", 5}},
         {{"Lfo_Rate", 5}, {"PitchModulation_Source2", 2}, {"PitchModulation_Amount2", 0.5 / 24}}},
        {"Drift",
         {{"vibrato", 0.5}, {"vib_rate", 5}, {"lfo_cutoff", 0.5}},
         {{"Lfo_Rate", 6.4}, {"PitchModulation_Amount2", 0}},
         "approximated: vibrato (Drift's one LFO runs the filter at another rate)"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.deviceClass);
        Lines said;
        // The last two Drift rows differ by `lfo_cutoff` alone. Without it the LFO runs at the
        // vibrato's 5 Hz; with it the filter claims the LFO at 6.4 Hz, and the vibrato amount must
        // drop to 0 with a warning.
        expectValues(writeLive(row.deviceClass, row.source, row.neutral, into(said)), row.stored);
        EXPECT_EQ(join(said, " | "), row.said);
    }
}

// Logic stores a device as a plain list of numbers, so rows name slots by index. Echo's levels of
// 100 dry and 50 wet become a crossfade of 50 / (100 + 50) = 1/3. In the last Retro Synth row, a
// Sync oscillator comes back as two plain oscillators, and the warning has to say so.
TEST(SecondTier, ReadsLogic) {
    using namespace LogicKey;
    const struct {
        int64_t key;
        // How many values the stored list has, which can change its meaning. Tremolo has a row
        // with 8 values, where slot 8 does not exist and the rate is read as synced, and one with
        // 9, where the default in slot 8 makes it free.
        size_t length;
        Slots stored;
        Params neutral;
        const char* said = "";
    } cases[] = {
        {chromaVerb, 80, {{1, 20}, {36, 0}}, {{"wet", 0.18}, {"high_cut", 20000}}},
        {silverVerb, 11, {{3, 100}}, {{"dry", 0.7}, {"wet", 0.3}, {"size", 0.5}, {"decay", 2.6}}},
        {clipDistortion,
         10,
         {{8, 3}},
         {{"drive", 18}, {"tone", 5300}},
         "Clip Distortion symmetry / tone / clip filter not converted"},
        {chromaGlow,
         25,
         {{1, 2}, {4, 0}, {10, 80}, {7, 1.04}},
         {{"drive", 25.85}, {"output", -15.74}},
         "ChromaGlow model Magnetic (Colorful) not converted | ChromaGlow style read as its model's default style "
         "(styles not measured: a convention)"},
        {chromaGlow,
         25,
         {{1, 7}, {10, 100}, {17, 1}},
         {{"drive", 30}, {"output", -10.42}},
         "ChromaGlow model Modern Tube (Clean) not converted | ChromaGlow low cut not converted"},
        {tapeDelay, 24, {{8, 75}, {19, 70}, {11, 0}, {13, 0}}, {{"beats_r", 1.5}, {"time_l", 750}, {"mix_l", 0.3}}},
        {echo,
         27,
         {{19, 100}, {20, 50}},
         {{"mix_l", 1.0 / 3}, {"beats_l", 0.5}, {"feedback_r", 0.64}},
         "approximated: Echo dry / wet levels as a crossfade"},
        {phaser,
         21,
         {{0, 5}, {18, 1}, {3, -50}},
         {{"rate", 0.24}, {"depth", 0.57312}, {"feedback", 0}},
         "Phaser: tempo-synced LFO not converted (default rate)"},
        {tremolo, 8, {{1, -17}}, {{"sync", 1}, {"beats", 2}, {"rate", 1}}},
        {tremolo, 9, {}, {{"sync", 0}, {"beats", 1}, {"rate", 2}}},
        {autoFilter,
         30,
         {{5, 4}, {12, 40}, {27, 25}},
         {{"cutoff", 640}, {"filter", 1}, {"slope", 12}, {"lfo_rate", 0.95}, {"lfo_amount", 0.4}, {"mix", 0.75}}},
        {retroSynth,
         903,
         {{403, 1e30}},
         kindDefaults("synth"),
         "Retro Synth vibrato by controller (Vibrato Via) not converted"},
        {retroSynth,
         903,
         {{201, 1}, {309, 0}, {311, 2}, {402, 26}, {1, 0}, {202, 0}},
         {{"osc1_wave", 2},
          {"osc2_wave", 1},
          {"sync", 0.5},
          {"filter_mode", 1},
          {"filter_char", 2},
          {"voices", 1},
          {"legato", 1}},
         "Retro Synth Sync oscillator: written as two plain oscillators (no hard sync)"},
    };
    for (const auto& row : cases) {
        const LogicDevice& device = logicDevices().at(row.key);
        SCOPED_TRACE(device.name);
        // A copy, since the defaults belong to the shared device table and the next lines change
        // them.
        std::vector<double> values = device.defaults;
        // Cuts the defaults to the row's length, or fills up with zeros where the row is longer.
        // This must come before the row's own values are set, so that `at` checks their slots
        // against the final length.
        values.resize(row.length);
        // `at` throws for a slot beyond the row's length, so a mistyped row fails instead of
        // writing outside the list.
        for (const auto& [slot, value] : row.stored) values.at(slot) = value;
        Lines said;
        expectValues(stockFromLogic(row.key, values, into(said)).value().params, row.neutral);
        EXPECT_EQ(join(said, " | "), row.said);
    }
}

TEST(SecondTier, WritesLogic) {
    using namespace LogicKey;
    const struct {
        int64_t key;
        Params neutral;
        // The slots to compare; the others in the written list go unchecked. To pin down a further
        // slot, add it to the row.
        Slots stored;
        const char* said = "";
    } cases[] = {
        {chromaVerb,
         {{"wet", 0.18}, {"damp_hi_ratio", 0.5}},
         {{1, 20}, {33, 0.88}},
         "approximated: damping ratios left at Logic's (Logic 13 replaces written ones)"},
        {distortion, {{"drive", 60}}, {{0, 50}}, "clamped to Distortion's range: drive"},
        {clipDistortion, {{"drive", 70}}, {{0, 50}, {8, 20}, {1, 20}, {4, 20000}}},
        {chromaGlow, {{"drive", 40}}, {{10, 100}, {7, 10}, {8, 10.42}, {15, 980}}},
        {echo, {{"beats_l", 2.5}}, {{16, 0}, {17, 35}, {19, 70}}},
        {ensemble, {{"voices", 2.5}, {"width", 1.5}}, {{2, 3}, {10, 150}}},
        {phaser,
         {{"feedback", -0.5}, {"phase", 270}, {"flanger", 1}},
         {{3, 0}, {8, -90}},
         "approximated: flanger as a phaser | clamped to Phaser's range: feedback"},
        {tremolo,
         {{"beats", 5}, {"offset", -90}},
         {{1, -21}, {8, 1}, {6, 180}},
         "approximated: synced rate not in Logic's list: nearest | clamped to Tremolo's range: offset"},
        {autoFilter, {{"slope", 15}, {"lfo_wave", 5}}, {{2, 50}, {5, 1}, {25, -20}, {10, 2}}},
        {retroSynth,
         {{"filter_char", 3}, {"transpose", -30}, {"voices", 40}},
         {{402, 1}, {403, 0.484}, {3, -24}, {1, 16}},
         "approximated: transpose (Retro Synth transposes by octaves)"},
        {retroSynth,
         {{"osc1_wave", 2}, {"osc_mix", 0}, {"filter_mode", 2}, {"vibrato", 0.3}, {"lfo_sync", 1}, {"lfo_beats", 1}},
         {{301, 1}, {303, 0}, {209, 1}, {402, 5}, {653, 1}, {654, 0.25}, {655, 0}},
         "approximated: filter slope"},
    };
    for (const auto& row : cases) {
        const LogicDevice& device = logicDevices().at(row.key);
        SCOPED_TRACE(device.name);
        Lines said;
        const auto values = logicParams(newStock(device.kind, device.pluginID(), row.neutral), device, into(said), 120);
        // The bound is a fixed 1e-9, not the relative one of `expectValues`, so expected slot
        // values must be written out exactly and not rounded.
        for (const auto& [slot, value] : row.stored) EXPECT_NEAR(values.at(slot), value, 1e-9) << slot;
        EXPECT_EQ(join(said, " | "), row.said);
    }
}

// Writes a Drift with `osc_mix` at 0 and reads the result back, so both directions must agree on
// where the sine level is kept. A change to one direction alone breaks this test even if the
// tables above still pass.
TEST(SecondTier, DriftPlaysTheSineLevelOnItsSecondOscillator) {
    const Params stored = writeLive("Drift", "", {{"sub_level", 0.886}, {"osc_mix", 0}});
    // `at` throws if the parameter was not written at all; leaving it to Live's default does not
    // count.
    EXPECT_EQ(stored.at("Filter_OscillatorThrough2"), 0);
    EXPECT_NEAR(readLive("Drift", stored).params.at("sub_level"), 0.886, 1e-9);
}

// Calls the conversion laws directly with input inside, at and outside their ranges. Beyond an end
// the result stays at a fixed figure: a cutoff of 1 Hz gives position 0, and 150 in `glowPre`
// gives 20.2. NaN must come out as an ordinary number, since it would fail a comparison with any
// bound. `drift3dB` and `driftFreq` undo each other: 500 gives 397.5, a factor of 0.795, and 795
// leads back to 1000. At 30000 that factor no longer holds.
TEST(SecondTier, MeasuredLawsHoldAtAndBeyondTheirEnds) {
    using namespace StockSynth;
    const std::pair<double, double> cases[] = {
        {logicRateIndex(1000), -35},   {logicRateIndex(NAN), -14},      {logicRateBeats(-14.5), 1.5},
        {logicRateBeats(3), 0},        {liveSyncBeats(30, 4), 0.09375}, {glowPre(150, 4), 20.2},
        {glowPre(40, 3), 12},          {glowSSGain(2.5, 3), -0.725},    {drift3dB(500, 0), 397.5},
        {drift3dB(30000, 0), 28582.5}, {driftFreq(795, 0), 1000},       {driftLP(1304, 18, 0).knob, 3375},
        {rsCutoffHz(1.5, 3), 40000},   {rsCutoffHz(NAN, 2), 333},       {rsCutoffX(20000, 0), 1},
        {rsCutoffX(1, 1), 0},
    };
    // No trace names the call here; a failure shows the two numbers, and the expected one leads to
    // the pair.
    for (const auto& [actual, expected] : cases) EXPECT_NEAR(actual, expected, 1e-9);
}

}  // namespace
}  // namespace trell::StockFX

/*
 * Checks how Renoise effect devices become stock effects. The first two tests call the translation
 * directly and compare settings and equalizer bands. The other two add the device to a track and
 * play the song, because losses are told in the to-do list and automation ends up on the channel.
 * A device made here names just the values a case is about, so the rest of the expected numbers
 * come from the device's defaults.
 */
#include "devices/stock/Schema.h"
#include "support/TrackerChecks.h"
#include "tracker/effects/RenoiseFX.h"

namespace trell::Tracker {
namespace {

// Takes the type without its ending: "Gainer" becomes "GainerDevice".
Device device(std::string type, Device::Values values = {}, Device::Texts text = {}) {
    return {.type = type + "Device", .values = std::move(values), .text = std::move(text)};
}

TEST(RenoiseFX, TranslatesSettings) {
    // Each case lists only the results it is about. A gain of 0.5 is 20 * log10(0.5) = -6.02 dB. A
    // ceiling of 2 is held at 0 and a cutoff of 0 at 20. The phaser's floor and ceiling are given
    // the wrong way round and come out in order.
    const std::pair<Device, Stock::Params> cases[] = {
        {device("Gainer", {{"Volume", 0.5}, {"Panning", 1}}), {{"gain", -6.020599913}, {"balance", 1}}},
        {device("Delay", {{"LSyncOffset", 0.5}}), {{"beats_l", 0.375}, {"beats_r", 0.75}, {"mix_r", 0.5}}},
        {device("Maximizer", {{"Ceiling", 2}}), {{"ceiling", 0}, {"release", 80}}},
        {device("AnalogFilter", {{"Type", 2}}, {{"Model", "2P K35"}}),
         {{"cutoff", 18000}, {"filter", 1}, {"slope", 12}}},
        {device("DigitalFilter", {{"Type", 1}, {"Cutoff", 0}}), {{"cutoff", 20}, {"filter", 2}}},
        {device("Filter3", {{"Q", 7}}, {{"Model", "24dB Moog"}}), {{"cutoff", 11025}, {"resonance", 0.5}}},
        {device("Compressor", {{"Ratio", 16}}), {{"threshold", -20.000263693}, {"ratio", 30}, {"makeup", 3.000000185}}},
        {device("BusCompressor"),
         {{"ratio", 1.24999998}, {"attack", 0.500360362}, {"release", 50.000002233}, {"knee", 0.555555556}}},
        {device("Gate2", {{"SideChainLpFreq", 100}}), {{"key_filter", 1}, {"reduction", -100}}},
        {device("Gate"), {{"threshold", -41.999999527}}},
        {device("Reverb3"), {{"decay", 3.029591837}, {"predelay", 10.040160643}, {"width", 1}}},
        {device("Reverb", {{"RoomSize", 0.5}}), {{"decay", 1.333566646}}},
        {device("Lofi2"), {{"bits", 8}, {"downsample", 2.999999904}, {"mix", 1}}},
        {device("Lofi", {{"DryOut", 100}}), {{"bits", 8}, {"downsample", 2}, {"mix", 0.5}}},
        {device("Flanger"), {{"depth", 1}, {"phase", 45}}},
        {device("Phaser", {{"Floor", 1000}, {"Ceilling", 100}}), {{"floor", 100}, {"ceiling", 1000}, {"depth", 0.5}}},
        {device("StereoExpander", {{"StereoWidth", 0}}), {{"mono", 1}}},
        {device("Chorus"), {{"depth", 0.4}}},
        {device("Distortion2", {{"Type", 2}, {"Drive", 0.15}}), {{"drive", 4.8725}, {"output", 0}}},
        {device("CabinetSimulator"), {{"drive", 0}, {"output", -2.91}}},
    };
    for (const auto& [source, expected] : cases) {
        SCOPED_TRACE(source.type);
        // The 4 is the number of lines to a beat, which the delay needs: its left offset of 0.5
        // makes 1.5 lines, or 0.375 beats, and the right side's 3 lines make 0.75.
        const Stock::Params params = RenoiseFX::params(source, 4);
        for (const auto& [key, value] : expected) EXPECT_EQ(params.at(key), value) << key;
        // The keys are checked in both directions. A key the stock effect does not know fails
        // here, and the loop below fails when a key from the device's own parameter table was not
        // written.
        for (const auto& [key, value] : params)
            EXPECT_TRUE(StockFX::kindDefaults(RenoiseFX::kindOf(source)).contains(key)) << key;
        for (const auto& parameter : RenoiseFX::deviceType(source.type)->parameters) {
            for (const std::string& key : parameter.keys) EXPECT_TRUE(params.contains(key)) << key;
        }
    }
}

TEST(RenoiseFX, TranslatesEqualizers) {
    using enum EqBandType;
    EXPECT_THAT(
        RenoiseFX::eq(device("MixerEq", {{"LowGain", -3}, {"MidFreq", 0.2}, {"MidQ", 0.75}, {"HiGain", 20}})).bands,
        ElementsAre(EqBand{lowShelf, 226, -3, 0.7071}, EqBand{bell, 520, 0, 0.58, false},
                    EqBand{highShelf, 3761, 20, 0.7071}));
    // The number in the value names is the index of the band. A width of one octave is a Q of the
    // square root of 2.
    EXPECT_EQ(RenoiseFX::eq(device("Eq10", {{"BandWidth8", 1}, {"Gain8", 2}})).bands.at(8),
              (EqBand{bell, 1000, 2, 1.414213562}));
    // This filter type has a gain, so it is translated as a one-band equalizer and not as a
    // filter.
    EXPECT_THAT(RenoiseFX::eq(device("Filter3", {{"Type", 4}, {"Gain", -10}, {"Frequency", 0.5}})).bands,
                ElementsAre(EqBand{lowShelf, 2004.545454545, -10, 0.7071}));
}

TEST(RenoiseFX, TellsWhatIsLost) {
    // Each text is part of a to-do line and shows what a musician is told. For the second case,
    // wet 50 % and dry 25 % are -6 and -12 dB, and the mix is 50 of 75, or 67 %. A stereo width of
    // 0.7 lies 0.2 above the middle, which is told as +40.
    const std::pair<Device, const char*> cases[] = {
        {device("Maximizer", {{"Ceiling", 1.5}, {"Threshold", -10}}),
         "limiter device; the ceiling above 0 dB (+1.5) is at 0 dB; the threshold (-10.0 dB) is not carried"},
        {device("Lofi", {{"WetOut", 50}, {"DryOut", 25}, {"Noise", 30}}),
         "its wet (-6.0 dB) and dry (-12.0 dB) levels became a mix (67 % wet); its noise (30 %) is not carried"},
        {device("DigitalFilter", {}, {{"Model", "Butterworth 8n"}}), "auto filter device; its 48 dB per octave slope"},
        {device("Reverb", {{"RoomSize", 0.1}}), "(10 %) is below the measured range: the decay is 0.76 s"},
        {device("StereoExpander", {{"StereoWidth", 0.7}}), "|its stereo width (+40) has no stock equal; not converted"},
        {device("Filter3", {{"Type", 3}}), "Lead|Filter|its band-stop type"},
        {Device{.type = "LfoDevice", .active = false, .name = "Wob"},
         "|LFO \"Wob\"|a Renoise meta device that moves other parameters; not converted; it was bypassed"},
        {device("Novel"), "|Novel|Renoise's own effect is not converted"},
    };
    for (const auto& [source, expected] : cases) {
        // A new song for each case keeps the entries of one device out of the next check.
        Song song = trackerSong({});
        song.tracks[0].devices.push_back(source);
        EXPECT_THAT(todoText(playedSong(song)), HasSubstr(expected));
    }
}

TEST(RenoiseFX, AutomatesADelayAndItsMakeUpGain) {
    // In a command such as 1E00 the first digit is the device, with the mixer as 0, the second its
    // parameter, and the last two the value. The delay is added behind the mixer, so it is device
    // 1.
    Song song = trackerSong({{4, "| 1000 1E00 1900"}, {8, "| 1001 1EFF"}});
    song.tracks[0].devices.push_back(device("Delay"));
    // The first envelope rises to 16 of 255 over the 16 lines of the pattern and drives the delay
    // time. The second belongs to the mixer and is the one reported as not carried.
    song.patterns[0].tracks[0].envs = {{1, 12, "Lines", {{0, 0}, {16 * 256, 16.0 / 255}}}, {0, 1}};
    const Project project = playedSong(song);
    const Channel& channel = *project.tracks[0]->channel;
    // A half-wet mix halves both the dry and the wet signal, and the gain of 6 dB after the delay
    // doubles them again.
    ASSERT_THAT(namesOf(channel.plugins), ElementsAre("Delay", "Gain"));
    ASSERT_THAT(channel.automation, SizeIs(3));
    EXPECT_EQ(laneText(channel.automation[0]), "0:0 1:0 2:1");
    EXPECT_EQ(channel.automation[1]->target.paramID, "stock:beats_l");
    // The envelope alone gives as many lines of delay as have passed, so 0, 1, 2 and 4 beats at
    // those beats. 1E00 takes one line off at beat 1, which leaves 0.75. 1EFF adds one from beat
    // 2, which gives 2.25 there and 4.25 at the end.
    EXPECT_EQ(laneText(channel.automation[1]), "0:0~ 1:0.75~ 2:2.25~ 4:4.25");
    // The gain has a lane too, so it follows the delay's automation.
    EXPECT_EQ(channel.automation[2]->target.plugin.lock(), channel.plugins[1]);
    for (const char* text : {"(50 % wet) with a gain of +6.0 dB after it", "|1 pattern automation envelope not",
                             "|1 pattern command setting"}) {
        EXPECT_THAT(todoText(project), HasSubstr(text));
    }
}

}  // namespace
}  // namespace trell::Tracker

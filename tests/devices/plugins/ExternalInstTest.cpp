/*
 * Takes an external instrument's routing and settings through Live's XML, Logic's binary state and
 * a keyed record, and compares what comes back. The fixture's callback gathers warnings in the
 * order they are raised, so a case can check their text or their absence. For Logic, the endpoint
 * is looked up first and then handed to logicState.
 */
#include <fmt/core.h>

#include "base/ByteReader.h"
#include "devices/plugins/ExternalInst.h"
#include "support/Testing.h"

namespace trell::ExternalInst {
namespace {

struct ExternalInstruments : testing::Test {
    std::vector<std::string> warnings;
    const Warn warn = [this](const std::string& text) { warnings.push_back(text); };
};

// The latency of 441 samples at 44100 Hz reads as 10 ms. Both strings enter the XML unescaped, so
// they must not hold characters such as & or a quote.
ExternalInstrument readLive(std::string_view midi, std::string_view audio) {
    const XmlDocument device = XmlDocument::parse(toBytes(fmt::format(
        R"(<D><OutputHelper><Routable><Target Value="{}"/></Routable></OutputHelper>
           <InputHelper><Routable><Target Value="{}"/></Routable><Volume><Manual Value="2"/></Volume></InputHelper>
           <LatencyValue><Value Value="441"/><IsValueSampleBased Value="true"/></LatencyValue></D>)",
        midi, audio)));
    return fromLive(device.root(), 44100);
}

TEST_F(ExternalInstruments, KeepTheirRoutingsThroughLive) {
    // Live's numbers start at zero: /3 is channel 4, and S1, the second stereo pair, begins at
    // input 1 + 2 * 1 = 3.
    const ExternalInstrument read = readLive("MidiOut/External.Dev:Synth A/3", "AudioIn/External/S1");
    EXPECT_EQ(read, (ExternalInstrument{
                        .midiPort = "Synth A", .midiChannel = 4, .audioInput = 3, .inputGain = 2, .latencyMs = 10}));
    const LiveRoutings written = liveTargets(read, warn, "Bass");
    EXPECT_EQ(written.midi, (LiveRouting{"MidiOut/External.Dev:Synth A/3", "Synth A", "Ch. 4"}));
    EXPECT_EQ(written.audio, (LiveRouting{"AudioIn/External/S1", "Ext. In", "3/4"}));
    EXPECT_EQ(liveTargets({.audioInput = 7, .audioStereo = false}, warn, "Bass").audio,
              (LiveRouting{"AudioIn/External/M6", "Ext. In", "7"}));

    EXPECT_EQ(readLive("MidiOut/External.Dev:Synth/A", "").midiPort, "Synth/A");
    // M7 is mono input 8; an index out of range, an unknown letter, a missing number or a negative
    // one gives 0.
    const std::pair<const char*, int> inputs[] = {{"M7", 8}, {"S512", 0}, {"X1", 0}, {"S", 0}, {"S-1", 0}};
    for (auto [name, input] : inputs)
        EXPECT_EQ(readLive("", fmt::format("AudioIn/External/{}", name)).audioInput, input) << name;
    EXPECT_THAT(warnings, IsEmpty());
}

TEST_F(ExternalInstruments, SayWhatATargetCannotHold) {
    const ExternalInstrument instrument{
        .midiPort = "Synth", .inputGain = 100, .sendProgram = true, .program = 0, .bankLSB = 5};
    liveTargets(instrument, warn, "T");
    liveWarnings(instrument, warn, "T");
    // Gain 2 is about 6 dB, within the 24 dB limit, and adds no warning; 100 is 20 * log10(100) =
    // 40 dB.
    logicWarnings({.inputGain = 2}, warn, "T");
    logicWarnings({.inputGain = 0}, warn, "T");
    EXPECT_THAT(
        warnings,
        ElementsAre("External Instrument on 'T': MIDI channel All written as channel 1 (Live sends on one channel)",
                    HasSubstr("program change (program 0, bank LSB 5, send on) not converted"),
                    HasSubstr("input gain 40.0 dB written as +24 dB"),
                    HasSubstr("input gain -inf dB written as -24 dB")));
}

TEST_F(ExternalInstruments, ComeBackFromTheirRecordAndFromLogicsState) {
    // The ID 4,000,000,000 is above the int32_t maximum, so reading it back as a signed 32-bit
    // number would break the comparison.
    ExternalInstrument instrument{"Synth", 16, 3, true, "Box", "Out", 4'000'000'000, 1, 0, true, 0, 127, -1};
    const Bytes state = logicState(instrument, logicEndpoint(instrument, warn, "T"));
    EXPECT_THAT(state, SizeIs(376));
    EXPECT_EQ(ByteReader(state).at<int32_t>(156 + 8 * 14), 128);
    EXPECT_EQ(fromLogic(state), instrument);
    EXPECT_FALSE(fromLogic(ByteView(state).first(375)));
    EXPECT_FALSE(fromLogic(ByteView(state).subspan(4)));

    instrument.inputGain = 10;
    instrument.latencyMs = 2.5;
    ExtValue entry = extEntry(instrument);
    EXPECT_EQ(fromExt(entry), instrument);
    // Program 200 is dropped alone and reads as -1, but channel 17 makes the whole entry
    // unreadable.
    entry.set("program", 200);
    EXPECT_EQ(fromExt(entry).value().program, -1);
    entry.set("midi_channel", 17);
    EXPECT_FALSE(fromExt(entry));
}

TEST_F(ExternalInstruments, HaveLongNamesCutBetweenCharacters) {
    const std::string start(30, 'a');
    // In UTF-8 é takes two bytes, so a cut after 31 bytes would split it; the whole character goes
    // and 30 bytes remain.
    EXPECT_EQ(fromLogic(logicState({}, {start + "é"})).value().logicDevice, start);
}

TEST_F(ExternalInstruments, FindTheirPortAmongTheDestinations) {
    const ScopedVariable destinations(
        "TRELL_MIDI_DESTINATIONS",
        R"([["One", "Box", "Port 1", 1], ["Two", "Box", "Port 2", 2], [], ["Out", "Solo", "Out", 3]])");
    // A port is found by its own name, by device and port, or by the device alone if that has one
    // port. Box has two, so it gives 0 and the only warning.
    const std::pair<const char*, int> cases[] = {{"Two", 2}, {"Box (Port 1)", 1}, {"Solo", 3}, {"Box", 0}};
    for (auto [port, uid] : cases) EXPECT_EQ(logicEndpoint({port}, warn, "T").uid, uid) << port;
    EXPECT_THAT(warnings, ElementsAre(HasSubstr("MIDI port 'Box' is not on this Mac")));
}

}  // namespace
}  // namespace trell::ExternalInst

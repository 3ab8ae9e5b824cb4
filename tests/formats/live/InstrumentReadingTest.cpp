/*
 * Reads small hand-built Live sets and checks the tracks, plug-ins and warnings that come back.
 * The XML builders nest: parts go into a Simpler and branches into a Drum Rack, and the device
 * chain then goes onto a single track. Most tests hand that chain to one helper, which names the
 * track 'Keys' and saves the set in the Set subfolder; the expected messages and the relative
 * sample paths rest on both. A file that has to be found is therefore written under Set before the
 * set is read.
 */
#include "formats/live/LiveSetXml.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace trell {
namespace {

using namespace LiveSetXml;

// The extra XML lands beside SampleRef, not in it, which is where the region, key range and volume
// of a part belong.
std::string part(std::string_view fileRefXml, std::string_view extra = "") {
    return fmt::format(R"(<MultiSamplePart HasImportedSlicePoints="true"><Name Value="Part"/><SampleRef>{})"
                       R"(<DefaultDuration Value="48000"/></SampleRef>{}</MultiSamplePart>)",
                       fileRefXml, extra);
}

// Empty parts make a Simpler without a sample. Of the modes used here, 1 is One-Shot and 2 is
// Slice. The extra XML follows Player, so settings inside Player or Globals need a device written
// out by hand.
std::string simpler(std::string_view parts, std::string_view extra = "", std::string_view mode = "0") {
    return fmt::format(R"(<OriginalSimpler>{}<Globals><PlaybackMode Value="{}"/></Globals><Player><MultiSampleMap>)"
                       R"(<SampleParts>{}</SampleParts></MultiSampleMap></Player>{}</OriginalSimpler>)",
                       param("On", "true"), mode, parts, extra);
}

Project readInstrument(const Scratch& folder, const std::string& devices, const std::string& sequencer = "") {
    SetXml set;
    set.tracks = {{.name = "Keys", .devices = devices, .sequencer = sequencer}};
    return readSet(folder, set, "Set/Song.als");
}

TEST(LiveInstrumentReading, ReadsSimplerAsASampler) {
    const Scratch folder;
    const Path wav = writeSineWav(folder / "Set/Samples/piano.wav", 1, 440, 48000);
    // SampleEnd names the last frame played: of 48000 frames, 12000 to 35999 is 0.25 to 0.75, as
    // 35999 + 1 is 36000. The key range ends at 200 on purpose, to be cut to 127, the highest MIDI
    // key.
    const std::string region = setting("SampleStart", "12000") + setting("SampleEnd", "35999") +
                               setting("RootKey", "64") + setting("Volume", "0.5") +
                               "<KeyRange><Min Value=\"36\"/><Max Value=\"200\"/></KeyRange>";
    // Both fractions are of the region, which is 0.5 long. The start is 0.25 + 0.5 * 0.5 = 0.5.
    // The length is 0.25 * 0.5 = 0.125, not a quarter of what is left after the start, so the end
    // is 0.625.
    const std::string modulators =
        param("SampleStart", "0.5") + param("SampleLength", "0.25") + param("LoopOn", "true");
    const std::string volume = "<VolumeAndPan>" + param("Volume", "-6") + param("VolumeVelScale", "0.5") +
                               "<OneShotEnvelope>" + param("FadeInTime", "0.2") + param("SustainMode", "0") +
                               "</OneShotEnvelope></VolumeAndPan>";
    const std::string filter = "<Filter>" + param("IsOn", "true") + "<Slot><Value><SimplerFilter>" +
                               param("Type", "0") + param("Freq", "5000") + "</SimplerFilter></Value></Slot></Filter>";
    const std::string device = fmt::format(
        R"(<OriginalSimpler>{}<Globals><PlaybackMode Value="1"/><NumVoices Value="0"/><PitchBendRange Value="12"/></Globals><Player>)"
        R"(<MultiSampleMap><SampleParts>{}</SampleParts></MultiSampleMap><LoopModulators>{}</LoopModulators>)"
        R"(</Player>{}{}</OriginalSimpler>)",
        param("On", "true"), part(fileRef("", "Samples/piano.wav"), region), modulators, volume, filter);
    const Project song = readInstrument(folder, device);
    const Plugin& plugin = *song.tracks[0]->channel->plugins.at(0);
    ASSERT_TRUE(plugin.sampler);
    const Sampler& sampler = *plugin.sampler;
    EXPECT_EQ(sampler.file, wav);
    EXPECT_DOUBLE_EQ(sampler.start, 0.5);  // the middle of the region from 0.25 to 0.75
    EXPECT_DOUBLE_EQ(sampler.end, 0.625);
    EXPECT_EQ(sampler.rootKey, 64);
    EXPECT_EQ(std::pair(sampler.keyLo, sampler.keyHi), std::pair(36, 127));
    // The part's volume is a linear factor and the device's is in dB, so only the first goes
    // through the logarithm: -6.02 - 6 + 11.4 is about -0.62 dB.
    EXPECT_NEAR(sampler.volume, 20 * std::log10(0.5) - 6 + 11.4, 1e-9);
    EXPECT_FALSE(sampler.loop);  // One-Shot plays through
    EXPECT_TRUE(sampler.mono);
    EXPECT_EQ(sampler.bendRange, 12);
    EXPECT_FALSE(sampler.gated);
    EXPECT_EQ(std::pair(sampler.decay, sampler.sustain), std::pair(60.0, 0.0));
    // The set holds the fade-in in milliseconds and the sampler its attack in seconds: 0.2 becomes
    // 0.0002.
    EXPECT_DOUBLE_EQ(sampler.attack, 0.0002);
    EXPECT_THAT(song.warnings, Contains("'OriginalSimpler' on 'Keys': Simpler filter not carried over"));
}

TEST(LiveInstrumentReading, ReportsSimplersThatNoSamplerPlays) {
    const std::string missing = part(fileRef("/nowhere/gone.wav"));
    // The last case has a missing file as well as Slice mode, and the message expected is the one
    // about the mode.
    const std::pair<std::string, std::string> cases[] = {
        {simpler(missing), "Simpler sample not found: not converted"},
        {simpler("", "", "0"), "Simpler without a sample not converted"},
        {simpler(part(fileRef("/nowhere/gone.wav")), "", "2"),
         "Simpler in Slice mode not converted (the sampler plays one sample over the keyboard)"},
    };
    for (const auto& [device, message] : cases) {
        const Scratch folder;
        const Project song = readInstrument(folder, device);
        const Plugin& plugin = *song.tracks[0]->channel->plugins.at(0);
        // The device stays in the chain as an instrument even though nothing can play it, so its
        // place on the track is not lost.
        EXPECT_FALSE(plugin.sampler) << message;
        EXPECT_EQ(plugin.role, PluginRole::instrument);
        EXPECT_THAT(song.warnings, Contains("'OriginalSimpler' on 'Keys': " + message));
    }
}

TEST(LiveInstrumentReading, ReadsASlicedREXLoop) {
    const Scratch folder;
    // Builds an IFF chunk: a four-letter id, the body's size as four bytes with the highest first,
    // then the body. An odd body gets one zero byte that the size does not count: 5 bytes give a
    // size of 5 and a chunk of 14. The zero is built with a count because a "\0" literal would
    // convert to an empty string.
    const auto chunk = [](std::string_view id, const std::string& body) {
        std::string header(id);
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<char>((body.size() >> shift) & 0xFF));
        return header + body + (body.size() % 2 ? std::string(1, '\0') : "");
    };
    // The copy into a string is needed: the decoded bytes are a temporary that ends with this
    // statement.
    const auto hex = [](std::string_view digits) { return std::string(asText(fromHex(digits).value())); };
    const std::string slices = chunk("SLCE", hex("00000000 00000009")) + chunk("SLCE", hex("00000064 00000009"));
    // A "CAT " body opens with a four-letter type, REX2 outside and SLCL inside, before its
    // chunks. The two SLCE chunks are the two slices expected below.
    const std::string file = chunk(
        "CAT ", "REX2" + chunk("GLOB", hex("00000003 0001 00 04 04 00000000000000 0001d4c0")) +
                    chunk("CAT ", "SLCL" + slices) + chunk("SINF", hex("02 00 0000ac44 00000258 00000000 000001f4")));
    folder.write("Set/Loops/Beat.RX2", file);
    const std::string extra = "<Pitch>" + param("TransposeKey", "3") + "</Pitch>";
    // Slice mode, refused for other samples, is accepted for a REX file, and the extension counts
    // in either case. The second loop does not exist: it must still be described as a loop,
    // without a file but with the folder it was in.
    const Project song = readInstrument(folder, simpler(part(fileRef("", "Loops/Beat.RX2")), extra, "2") +
                                                    simpler(part(fileRef("/gone/Lost.rx2")), "", "2"));
    const auto& plugins = song.tracks[0]->channel->plugins;
    ASSERT_TRUE(plugins.at(0)->rex);
    EXPECT_EQ(plugins[0]->rex->name, "Beat.RX2");
    EXPECT_EQ(plugins[0]->rex->slices, 2);
    EXPECT_EQ(plugins[0]->rex->transpose, 3);
    EXPECT_EQ(plugins[0]->rex->foundBy, "live");
    ASSERT_TRUE(plugins.at(1)->rex);
    EXPECT_FALSE(plugins[1]->rex->file);
    EXPECT_EQ(plugins[1]->rex->whereText, "folder /gone");
}

// A receiving note of 0 takes all notes; others count down from 128. The sending note is a plain
// key number, so 92 and 60 read as note 36 played as 60.
std::string drumBranch(std::string_view name, int receiving, std::string_view devices, std::string_view extra = "") {
    return fmt::format(R"(<DrumBranch><Name><UserName Value="{}"/></Name><BranchInfo><ReceivingNote Value="{}"/>)"
                       R"(<SendingNote Value="60"/><ChokeGroup Value="1"/></BranchInfo><DeviceChain>)"
                       R"(<MidiToAudioDeviceChain><Devices>{}</Devices></MidiToAudioDeviceChain></DeviceChain>)"
                       R"(<MixerDevice><Volume><Manual Value="0.5"/></Volume></MixerDevice>{}</DrumBranch>)",
                       name, receiving, devices, extra);
}

std::string drumRack(std::string_view branches, std::string_view returns = "") {
    return fmt::format(R"(<DrumGroupDevice>{}<Branches>{}</Branches><ReturnBranches>{}</ReturnBranches>)"
                       R"(</DrumGroupDevice>)",
                       param("On", "true"), branches, returns);
}

TEST(LiveInstrumentReading, ReadsADrumRackAsAGroupOfPads) {
    const Scratch folder;
    const std::string inner = drumRack(drumBranch("Snare", 90, "") + drumBranch("Hat", 88, ""));
    // Three kinds of chain: a pad with an effect, an unnamed chain on no pad, which is named by
    // its position as 'Pad 2', and a chain holding a further rack, which becomes a group within
    // the group.
    const std::string rackXml = drumRack(
        drumBranch("Kick", 92, "<Reverb/>") + drumBranch("", 0, "") + drumBranch("More", 0, inner + "<Saturator/>"),
        "<DrumBranch/><DrumBranch/>");
    const std::string notes = fmt::format(
        R"(<KeyTrack><MidiKey Value="36"/><Notes>{0}</Notes></KeyTrack><KeyTrack><MidiKey Value="38"/><Notes>{0})"
        R"(</Notes></KeyTrack><KeyTrack><MidiKey Value="40"/><Notes>{0}</Notes></KeyTrack>)",
        midiNote(0, 1));
    const std::string clip = fmt::format(R"(<MidiClip><Loop>{}</Loop><Notes><KeyTracks>{}</KeyTracks></Notes>)"
                                         R"(<CurrentStart Value="0"/><CurrentEnd Value="4"/></MidiClip>)",
                                         loop(0, 4, 0, false), notes);
    const Project song = readInstrument(folder, "<MidiArpeggiator/>" + rackXml, arrangement(clip));
    const Track& group = *song.tracks[0];
    EXPECT_EQ(group.kind, TrackKind::group);
    EXPECT_EQ(group.stack, StackKind::summing);
    ASSERT_THAT(group.channel->plugins, SizeIs(1));  // the arpeggiator; the rack itself is gone
    ASSERT_THAT(group.children, SizeIs(3));
    const Track& kick = *group.children[0];
    EXPECT_EQ(kick.drumPad, (DrumPad{.note = 36, .play = 60, .choke = 1}));
    EXPECT_EQ(kick.channel->volume, 0.5);
    EXPECT_EQ(kick.channel->plugins.at(0)->name, "Reverb");
    EXPECT_EQ(group.children[1]->name, "Pad 2");
    EXPECT_FALSE(group.children[1]->drumPad);
    const Track& nested = *group.children[2];
    EXPECT_EQ(nested.kind, TrackKind::group);
    EXPECT_THAT(nested.children, SizeIs(2));
    EXPECT_EQ(nested.channel->plugins.at(0)->name, "Saturator");
    ASSERT_THAT(nested.midiClips, SizeIs(1));
    // The nested rack's chain receives all notes, but its clip keeps just the keys its own pads
    // take: 128 - 90 = 38 and 128 - 88 = 40. Key 36 belongs to the kick.
    std::vector<int> keys;
    for (const Note& note : nested.midiClips[0]->notes) keys.push_back(note.key);
    EXPECT_THAT(keys, ElementsAre(38, 40));
    // The group keeps the whole clip; the pads' clips are taken from it without emptying it.
    EXPECT_THAT(group.midiClips.at(0)->notes, SizeIs(3));
    EXPECT_THAT(song.warnings, Contains("Drum Rack chain 'Pad 2' on 'Keys' has no pad (receives all notes): no notes "
                                        "reach it"));
    EXPECT_THAT(song.warnings, Contains("Drum Rack on 'Keys': 2 return chains left out"));
}

// Its macros drive the pads' parameters, which keep the values the macros set; the macros' automation is said.
TEST(LiveInstrumentReading, CountsTheAutomationOfADrumRacksMacros) {
    const Scratch folder;
    const std::string events = floatEvent(-63072000, 0) + floatEvent(4, 64);
    // This form keeps the events inside the parameter itself. The other form below keeps them in
    // an envelope of the track, tied to the parameter by target 40, so both places must use that
    // number.
    const std::string live9 = fmt::format(R"(<MacroControls.0><ArrangerAutomation><Events>{}</Events>)"
                                          R"(</ArrangerAutomation><Manual Value="0"/><AutomationTarget Id="40"/>)"
                                          R"(</MacroControls.0>)",
                                          events);
    const std::string live10 = param("MacroControls.0", "0", 40);
    for (const auto& [file, macro, envelopes] :
         {std::tuple("Live 9.als", live9, std::string()), std::tuple("Live 10.als", live10, envelope(40, events))}) {
        TrackXml track{.name = "Drums"};
        track.devices = fmt::format(R"(<DrumGroupDevice>{}{}<Branches>{}</Branches></DrumGroupDevice>)",
                                    param("On", "true"), macro, drumBranch("Kick", 36, ""));
        track.envelopes = envelopes;
        SetXml set;
        set.tracks = {track};
        const Project song = readSet(folder, set, file);
        // Exactly one entry with a count of 1: the lane must be neither dropped silently nor
        // counted twice.
        EXPECT_THAT(song.lost, ElementsAre(StartsWith("1 automation lanes on unsupported targets"))) << file;
        EXPECT_THAT(song.tracks.at(0)->channel->automation, IsEmpty()) << file;
    }
}

TEST(LiveInstrumentReading, DissolvesOneChainDrumRacksInAPad) {
    const Scratch folder;
    const std::string inner = drumRack(drumBranch("Inner", 0, "<Reverb/>"));  // its chain's volume is 0.5
    // The outer rack has one chain too, yet it still becomes a group with a child. Only the rack
    // inside the pad dissolves, and its Reverb takes its place ahead of the Saturator.
    const std::string rackXml = drumRack(drumBranch("Kick", 92, inner + "<Saturator/>"));
    const Project song = readInstrument(folder, rackXml);
    const Track& kick = *song.tracks[0]->children.at(0);
    std::vector<std::string> devices;
    for (const PluginPtr& plugin : kick.channel->plugins) devices.push_back(plugin->name);
    EXPECT_THAT(devices, ElementsAre("Reverb", "Saturator"));
    EXPECT_THAT(song.warnings, Contains("the one-chain Drum Rack in 'Keys / Kick': its chain volume / pan is not "
                                        "carried over"));
}

}  // namespace
}  // namespace trell

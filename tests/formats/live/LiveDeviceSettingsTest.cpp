// Live's own devices go from set to set with the settings they held, also those that their neutral description leaves
// out; another target hears of what it does not get.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>

#include "files/Gzip.h"
#include "formats/live/LiveSetXml.h"
#include "pipeline/Converter.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/Xml.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace trell {
namespace {

using namespace LiveSetXml;

XmlDocument writtenSet(const Path& set) {
    return XmlDocument::parse(Gzip::decompress(readFile(set), int64_t{1} << 30));
}

// A chorus whose feedback and high-pass the neutral chorus has no place for, beside a reverb that spins and an EQ
// Eight, in a set saved by the Live of the given version.
Path chorusSet(const Scratch& folder, std::string_view version, std::string_view extra = "") {
    TrackXml track{.element = "AudioTrack", .name = "Keys"};
    track.devices =
        "<Chorus2 Id=\"0\"><On><Manual Value=\"true\"/></On><UserName Value=\"\"/>" + param("Mode", "1") +
        param("Feedback", "0.7") + param("HighpassFrequency", "120") + param("Width", "1.9375") + std::string(extra) +
        "</Chorus2>" + "<Reverb Id=\"1\"><On><Manual Value=\"true\"/></On>" + param("SpinOn", "true") +
        param("DecayTime", "3000.00024") + "</Reverb>" +
        // The right channel's band of an EQ Eight in L/R mode, which the neutral equaliser has no place for.
        "<Eq8 Id=\"2\"><Mode Value=\"1\"/><Bands.0><ParameterA>" + param("Freq", "250") + "</ParameterA><ParameterB>" +
        param("Freq", "640") + "</ParameterB></Bands.0></Eq8>";
    SetXml set;
    set.tracks = {track};
    std::string xml = set.xml();
    xml.replace(xml.find("<Ableton "), 9, fmt::format("<Ableton MinorVersion=\"{}\" ", version));
    return folder.write(fmt::format("Chorus {}.als", version), Gzip::compress(asBytes(xml)));
}

std::string manualOf(const XmlDocument& set, std::string_view path) {
    const XmlElement device = set.root().child("LiveSet/Tracks/AudioTrack/DeviceChain/DeviceChain/Devices");
    return std::string(device.child(path).value("Manual").value_or("(none)"));
}

const std::string feedbackNote = "'Chorus2' on 'Keys': Chorus-Ensemble feedback not converted";

TEST(LiveDeviceSettings, GoFromSetToSetAsTheSetHeldThem) {
    const StandInHome home;
    const Scratch folder;
    const Path source = chorusSet(folder, "12.0_12203", param("NewerKnob", "2"));
    const ConversionResult live = Converter::convert(source, folder / "out/Keys.als");
    const XmlDocument written = writtenSet(folder / "out/Keys.als");
    EXPECT_EQ(manualOf(written, "Chorus2/Feedback"), "0.7");
    EXPECT_EQ(manualOf(written, "Chorus2/HighpassFrequency"), "120");
    EXPECT_EQ(manualOf(written, "Chorus2/NewerKnob"), "2");  // a child the preset lacks
    EXPECT_EQ(manualOf(written, "Chorus2/Width"), "1.9375");
    EXPECT_EQ(manualOf(written, "Reverb/SpinOn"), "true");
    EXPECT_EQ(manualOf(written, "Eq8/Bands.0/ParameterB/Freq"), "640");
    const XmlElement chorus = written.root().child("LiveSet/Tracks/AudioTrack/DeviceChain/DeviceChain/Devices/Chorus2");
    EXPECT_NE(chorus.child("NewerKnob/AutomationTarget").attr("Id"), std::optional<std::string_view>("0"));
    // What the neutral chorus lacks is in the set, so nothing is said of it.
    EXPECT_THAT(live.warnings, Not(Contains(feedbackNote)));
    EXPECT_THAT(live.notCarried, Not(Contains(HasSubstr("Chorus2"))));

    const ConversionResult dawproject = Converter::convert(source, folder / "out/Keys.dawproject");
    EXPECT_THAT(dawproject.warnings, Contains(feedbackNote));
    // Another target hears of each setting away from Live's preset that the neutral chorus does not give.
    EXPECT_THAT(dawproject.notCarried, Contains(AllOf(StartsWith("'Chorus2' on 'Keys': "), HasSubstr("Feedback"),
                                                      HasSubstr("HighpassFrequency"), Not(HasSubstr("Width")))));
    EXPECT_THAT(dawproject.notCarried,
                Contains(AllOf(StartsWith("'Eq8' on 'Keys': "), HasSubstr("Bands.0/ParameterB/Freq"),
                               Not(HasSubstr("ParameterA")))));
}

// A child that Live's preset of a parameter lacks stands where the set held it, also after a child the writer owns.
TEST(LiveDeviceSettings, ASettingThePresetLacksStandsWhereTheSetHeldIt) {
    const StandInHome home;
    const Scratch folder;
    TrackXml track{.element = "AudioTrack", .name = "Keys"};
    track.devices = "<Chorus2 Id=\"0\"><On><Manual Value=\"true\"/></On>"
                    "<Mode><Manual Value=\"1\"/><AutomationTarget Id=\"0\"/><NewerRange Value=\"3\"/></Mode></Chorus2>";
    SetXml set;
    set.tracks = {track};
    std::string xml = set.xml();
    xml.replace(xml.find("<Ableton "), 9, "<Ableton MinorVersion=\"12.0_12203\" ");
    const Path source = folder.write("Keys.als", Gzip::compress(asBytes(xml)));
    Converter::convert(source, folder / "out/Keys.als");
    const XmlDocument written = writtenSet(folder / "out/Keys.als");
    const XmlElement mode =
        written.root().child("LiveSet/Tracks/AudioTrack/DeviceChain/DeviceChain/Devices/Chorus2/Mode");
    ASSERT_TRUE(mode);
    std::vector<std::string> names;
    for (const XmlElement kid : mode.kids()) names.emplace_back(kid.name());
    const auto at = [&](std::string_view name) { return std::ranges::find(names, name) - names.begin(); };
    ASSERT_LT(at("NewerRange"), std::ssize(names));
    EXPECT_GT(at("NewerRange"), at("AutomationTarget")) << fmt::format("{}", fmt::join(names, " "));
    EXPECT_GT(at("AutomationTarget"), at("Manual"));
}

// Each setting away from the preset is named once, in the order the set holds them, wherever the preset holds it: a
// device laid out otherwise than its preset, a setting held both as a value and as a parameter, and the entries of a
// list the preset lacks.
TEST(LiveDeviceSettings, AreNamedOnceInTheOrderTheSetHoldsThem) {
    const StandInHome home;
    const Scratch folder;
    TrackXml track{.element = "AudioTrack", .name = "Keys"};
    track.devices = "<Chorus2 Id=\"0\"><On><Manual Value=\"true\"/></On>" + param("Width", "1.9375") +
                    R"(<Warmth Value="0.25"><Manual Value="0.25"/></Warmth>)" + param("HighpassFrequency", "120") +
                    param("Feedback", "0.7") + param("NewerKnob", "2") +
                    R"(<Lfos><Lfo Id="1"><Rate Value="3"/></Lfo><Lfo Id="0"><Rate Value="3"/></Lfo></Lfos>)" +
                    param("Mode", "1") + "</Chorus2>";
    SetXml set;
    set.tracks = {track};
    std::string xml = set.xml();
    xml.replace(xml.find("<Ableton "), 9, "<Ableton MinorVersion=\"12.0_12203\" ");
    const Path source = folder.write("Keys.als", Gzip::compress(asBytes(xml)));
    const ConversionResult dawproject = Converter::convert(source, folder / "Keys.dawproject");
    EXPECT_THAT(dawproject.notCarried,
                Contains("'Chorus2' on 'Keys': 5 settings that DAWproject does not get (it gets the device's neutral "
                         "description): Warmth, HighpassFrequency, Feedback, NewerKnob, Lfos/Lfo/Rate"));
}

// Each device is measured against its own description, also where a device of its class with another description, or
// the same one, came before it.
TEST(LiveDeviceSettings, EachDeviceIsMeasuredAgainstItsOwnDescription) {
    const StandInHome home;
    const Scratch folder;
    SetXml set;
    for (const auto& [name, width] : {std::pair{"A", "1.9375"}, {"B", "1"}, {"C", "1.9375"}}) {
        TrackXml track{.element = "AudioTrack", .name = name};
        track.devices = "<Chorus2 Id=\"0\"><On><Manual Value=\"true\"/></On>" + param("Width", width) +
                        param("Feedback", "0.7") + "</Chorus2>";
        set.tracks.push_back(track);
    }
    std::string xml = set.xml();
    xml.replace(xml.find("<Ableton "), 9, "<Ableton MinorVersion=\"12.0_12203\" ");
    const Path source = folder.write("Copies.als", Gzip::compress(asBytes(xml)));
    const ConversionResult dawproject = Converter::convert(source, folder / "Copies.dawproject");
    for (const char* name : {"A", "B", "C"}) {
        EXPECT_THAT(dawproject.notCarried,
                    Contains(fmt::format("'Chorus2' on '{}': 1 setting that DAWproject does not get (it gets the "
                                         "device's neutral description): Feedback",
                                         name)));
    }
}

// A device that the user's choice leaves out is said to be left out, not listed with settings that the target lacks.
TEST(LiveDeviceSettings, AreNotSaidOfADeviceLeftOutByChoice) {
    const StandInHome home;
    const Scratch folder;
    const Path source = chorusSet(folder, "12.0_12203");
    ConversionOptions options;
    options.fxChoices = *Json::parse(R"({"effects":{"1.1":"drop"}})");
    const ConversionResult logic = Converter::convert(source, folder / "out/Keys.logicx", options);
    EXPECT_THAT(logic.todoText, HasSubstr("Chorus-Ensemble: left out by your choice"));
    EXPECT_THAT(logic.notCarried, Not(Contains(HasSubstr("'Chorus2' on 'Keys'"))));
    EXPECT_THAT(logic.todoText, Not(HasSubstr("Feedback, HighpassFrequency")));
    // The devices kept are still measured.
    EXPECT_THAT(logic.notCarried, Contains(StartsWith("'Eq8' on 'Keys': 2 settings that Logic Pro does not get")));
}

// How Live's editor last showed each device is no sound setting of it: another target hears of it once, for the set.
TEST(LiveDeviceSettings, TheEditorsViewStateIsSaidOnceForTheSet) {
    const StandInHome home;
    const Scratch folder;
    const Path plain = chorusSet(folder, "12.0_12203");
    const auto xml = Gzip::decompress(readFile(plain), int64_t{1} << 30);
    std::string text(xml.begin(), xml.end());
    for (const char* device : {"<Chorus2 Id=\"0\">", "<Reverb Id=\"1\">"}) {
        const size_t at = text.find(device) + std::string_view(device).size();
        text.insert(at, R"(<ViewData Value="{&quot;Shown&quot;:1}"/>)");
    }
    const Path source = folder.write("Viewed.als", Gzip::compress(asBytes(text)));
    const ConversionResult dawproject = Converter::convert(source, folder / "Viewed.dawproject");
    EXPECT_THAT(dawproject.notCarried, Contains("the editor's view state of 2 Live devices (how Live last showed them; "
                                                "no sound setting)"));
    EXPECT_THAT(dawproject.notCarried, Not(Contains(HasSubstr("ViewData"))));
    // The reverb's other settings are in its neutral description: nothing is said of it.
    EXPECT_THAT(dawproject.notCarried, Not(Contains(StartsWith("'Reverb' on 'Keys'"))));
}

// A Simpler of three parts: the low one detuned, panned, quieter and looping by itself, the high one plain, both at
// the Sample Selector's position, and a third on another layer of the selector.
Path partsSet(const Scratch& folder) {
    const Path low = writeSineWav(folder / "Set/Samples/low.wav", 1, 220, 48000);
    const Path high = writeSineWav(folder / "Set/Samples/high.wav", 1, 440, 48000);
    const auto part = [](const Path& file, int keyLo, int keyHi, int selectorLo, std::string_view extra) {
        return fmt::format(
            R"(<MultiSamplePart><Name Value="{}"/><KeyRange><Min Value="{}"/><Max Value="{}"/></KeyRange>)"
            R"(<SelectorRange><Min Value="{}"/><Max Value="{}"/></SelectorRange>{}<SampleRef>{})"
            R"(<DefaultDuration Value="48000"/></SampleRef></MultiSamplePart>)",
            file.stem().string(), keyLo, keyHi, selectorLo, selectorLo + 63, extra, fileRef(file.string()));
    };
    const std::string looping =
        setting("Detune", "40") + setting("Panorama", "0.5") + setting("Volume", "0.5") +
        R"(<SustainLoop><Start Value="1000"/><End Value="5000"/><Mode Value="1"/></SustainLoop>)";
    const std::string parts =
        part(low, 0, 59, 0, looping) + part(high, 60, 127, 0, "") + part(high, 0, 127, 64, setting("RootKey", "72"));
    TrackXml track{.name = "Keys"};
    track.devices = fmt::format(
        R"(<OriginalSimpler Id="0">{}<Globals><PlaybackMode Value="0"/></Globals><Player><MultiSampleMap>)"
        R"(<SampleParts>{}</SampleParts></MultiSampleMap>{}</Player><VolumeAndPan>{}</VolumeAndPan></OriginalSimpler>)",
        param("On", "true"), parts, param("SampleSelector", "0"), param("Panorama", "-0.25"));
    SetXml set;
    set.tracks = {track};
    std::string xml = set.xml();
    xml.replace(xml.find("<Ableton "), 9, "<Ableton MinorVersion=\"12.0_12203\" ");
    return folder.write("Set/Parts.als", Gzip::compress(asBytes(xml)));
}

TEST(LiveDeviceSettings, ASimplersPartsGoFromSetToSetAsTheSetHeldThem) {
    const StandInHome home;
    const Scratch folder;
    const Path source = partsSet(folder);
    const ConversionResult live = Converter::convert(source, folder / "out/Parts.als");
    const XmlDocument written = writtenSet(folder / "out/Parts.als");
    const XmlElement simpler =
        written.root().child("LiveSet/Tracks/MidiTrack/DeviceChain/DeviceChain/Devices/OriginalSimpler");
    std::vector<std::string> parts;
    for (const XmlElement part : simpler.all("Player/MultiSampleMap/SampleParts/MultiSamplePart")) {
        const auto v = [&](std::string_view path) { return std::string(part.value(path).value_or("-")); };
        parts.push_back(fmt::format("{}-{} {}-{} root {} detune {} pan {} volume {} loop {} {}-{}", v("KeyRange/Min"),
                                    v("KeyRange/Max"), v("SelectorRange/Min"), v("SelectorRange/Max"), v("RootKey"),
                                    v("Detune"), v("Panorama"), v("Volume"), v("SustainLoop/Mode"),
                                    v("SustainLoop/Start"), v("SustainLoop/End")));
    }
    EXPECT_THAT(parts, ElementsAre("0-59 0-63 root 60 detune 40 pan 0.5 volume 0.5 loop 1 1000-5000",
                                   "60-127 0-63 root 60 detune 0 pan 0 volume 1 loop 0 0-47999",
                                   "0-127 64-127 root 72 detune 0 pan 0 volume 1 loop 0 0-47999"));
    EXPECT_EQ(simpler.child("VolumeAndPan/Panorama").value("Manual"), "-0.25");
    EXPECT_THAT(live.warnings, Not(Contains(HasSubstr("Sample Selector"))));
    EXPECT_THAT(live.warnings, Not(Contains(HasSubstr("loops of"))));

    // Elsewhere the sampler plays the parts at the selector, and the rest is named.
    const ConversionResult dawproject = Converter::convert(source, folder / "out/Parts.dawproject");
    EXPECT_THAT(dawproject.warnings,
                Contains("'OriginalSimpler' on 'Keys': Simpler: 1 sample part at other positions of its Sample "
                         "Selector left out (the sampler plays the parts at its position)"));
    EXPECT_THAT(dawproject.warnings,
                Contains("'OriginalSimpler' on 'Keys': Simpler the loops of 1 sample part not carried over"));
}

TEST(LiveDeviceSettings, OfAnOlderSetKeepWhatLiveTwelveHoldsAndNameTheRest) {
    const StandInHome home;
    const Scratch folder;
    const ConversionResult live =
        Converter::convert(chorusSet(folder, "11.0_11202", param("RetiredKnob", "3") + setting("Shaping", "0.25")),
                           folder / "out/Keys.als");
    const XmlDocument written = writtenSet(folder / "out/Keys.als");
    EXPECT_EQ(manualOf(written, "Chorus2/Feedback"), "0.7");
    EXPECT_EQ(manualOf(written, "Reverb/SpinOn"), "true");
    // A plain setting of the older set that is a parameter in Live 12 holds its value as one.
    EXPECT_EQ(manualOf(written, "Chorus2/Shaping"), "0.25");
    EXPECT_FALSE(written.root()
                     .child("LiveSet/Tracks/AudioTrack/DeviceChain/DeviceChain/Devices/Chorus2/Shaping")
                     .attr("Value"));
    // An older set's element is not taken into a Live 12 set where the preset has none.
    EXPECT_EQ(manualOf(written, "Chorus2/RetiredKnob"), "(none)");
    EXPECT_THAT(live.warnings, Contains(AllOf(StartsWith("'Chorus2' on 'Keys': "),
                                              HasSubstr("1 setting of the older set not taken as it stands"),
                                              HasSubstr("RetiredKnob"))));
}

// A parameter with the controller range its set gave it.
std::string ranged(std::string_view name, std::string_view value, double min, double max) {
    return fmt::format(R"(<{0}><Manual Value="{1}"/><MidiControllerRange><Min Value="{2}"/><Max Value="{3}"/>)"
                       R"(</MidiControllerRange><AutomationTarget Id="0"/></{0}>)",
                       name, value, min, max);
}

// A Simpler that plays a short tone, with what its filter slot holds.
std::string simplerWith(const Scratch& folder, std::string_view filter) {
    writeSineWav(folder / "Samples/tone.wav");
    return "<OriginalSimpler Id=\"0\">" + param("On", "true") +
           R"(<Player><MultiSampleMap><SampleParts><MultiSamplePart><SampleRef>)" + fileRef("", "Samples/tone.wav") +
           R"(</SampleRef></MultiSamplePart></SampleParts></MultiSampleMap></Player>)" + "<Filter>" +
           param("IsOn", "true") + "<Slot><Value>" + std::string(filter) + "</Value></Slot></Filter></OriginalSimpler>";
}

Path setOf(const Scratch& folder, const std::string& devices, std::string_view version) {
    TrackXml track{.name = "Keys"};
    track.devices = devices;
    SetXml set;
    set.tracks = {track};
    std::string xml = set.xml();
    xml.replace(xml.find("<Ableton "), 9, fmt::format("<Ableton MinorVersion=\"{}\" ", version));
    return folder.write(fmt::format("Set {}.als", version), Gzip::compress(asBytes(xml)));
}

TEST(LiveDeviceSettings, OfAnOlderSetGoWhereLiveTwelveHoldsThem) {
    const StandInHome home;
    const Scratch folder;
    const std::string held =
        simplerWith(folder, "<SimplerFilter Id=\"0\">" + param("Freq", "5000") + "</SimplerFilter>") +
        // Live 9 began EQ Eight's frequencies at 30 Hz, Live 12 at 10.
        "<Eq8 Id=\"1\"><Bands.0><ParameterB>" + ranged("Freq", "640", 30, 22000) + ranged("Gain", "20", -30, 30) +
        "</ParameterB></Bands.0></Eq8>" + "<Compressor2 Id=\"2\"><SideChainEq>" + setting("Mode", "3") +
        ranged("Freq", "440", 30, 15000) + "</SideChainEq></Compressor2>" + "<Limiter Id=\"3\">" +
        R"(<LinkChannels><Manual Value="false"/><MidiCCOnOffThresholds><Min Value="64"/><Max Value="127"/>)"
        R"(</MidiCCOnOffThresholds></LinkChannels></Limiter>)" +
        "<Saturator Id=\"4\"><WaveShaper>" + ranged("Drive", "0.3", 0, 1) + "</WaveShaper></Saturator>";
    const ConversionResult live = Converter::convert(setOf(folder, held, "9.7_178"), folder / "out/Older.als");

    const XmlDocument written = writtenSet(folder / "out/Older.als");
    const XmlElement devices = written.root().child("LiveSet/Tracks/MidiTrack/DeviceChain/DeviceChain/Devices");
    const std::pair<const char*, const char*> kept[] = {
        {"OriginalSimpler/Filter/Slot/Value/SimplerFilter/Freq", "5000"},
        {"Eq8/Bands.0/ParameterB/Freq", "640"},
        {"Compressor2/SideChainEq_Mode", "3"},
        {"Compressor2/SideChainEq_Freq", "440"},
        {"Limiter/LinkAmount", "0"},
        {"Saturator/WsDrive", "0.3"},
        {"Saturator/PostClip", "0"},  // a switch that is a choice in Live 12
    };
    for (auto [path, value] : kept) EXPECT_EQ(devices.child(path).value("Manual"), value) << path;
    EXPECT_FALSE(devices.child("Compressor2/SideChainEq"));
    // A range wider than Live 12's counts in other units.
    EXPECT_NE(devices.child("Eq8/Bands.0/ParameterB/Gain").value("Manual"), "20");
    EXPECT_THAT(live.warnings, Contains(AllOf(StartsWith("'Eq8' on 'Keys': 1 setting of the older set"),
                                              HasSubstr("Bands.0/ParameterB/Gain (in another range)"))));
    for (const char* device : {"OriginalSimpler", "Compressor2", "Limiter", "Saturator"}) {
        EXPECT_THAT(live.warnings,
                    Not(Contains(HasSubstr(fmt::format("not taken as they stand (Live's {} ", device)))));
    }
}

// A Simpler's pitch envelope and LFO, switched on, as an older Live keeps them in their slots.
std::string modulatedSimpler(const Scratch& folder, double amountLow, double amountHigh) {
    std::string device = simplerWith(folder, "");
    const std::string slots =
        "<Pitch><Envelope>" + param("IsOn", "true") + "<Slot><Value><SimplerPitchEnvelope>" +
        ranged("AttackTime", "20", 0.1000000015, 20000) + ranged("Amount", "12", amountLow, amountHigh) +
        "</SimplerPitchEnvelope></Value></Slot></Envelope></Pitch><Lfo>" + param("IsOn", "true") +
        "<Slot><Value><SimplerLfo>" + ranged("Frequency", "4", 0.009999999776, 30) +
        R"(<Retrigger><Manual Value="true"/><AutomationTarget Id="0"/><KeyMidi><Channel Value="16"/></KeyMidi>)"
        "</Retrigger></SimplerLfo></Value></Slot></Lfo>";
    device.insert(device.find("</OriginalSimpler>"), slots);
    return device;
}

TEST(LiveDeviceSettings, ASimplersSlotsOfAnOlderSetGoWhereTheyHoldWhatLiveTwelveHolds) {
    const StandInHome home;
    const Scratch folder;
    const ConversionResult eleven =
        Converter::convert(setOf(folder, modulatedSimpler(folder, -48, 48), "11.0_11202"), folder / "out/11.als");
    const XmlDocument written = writtenSet(folder / "out/11.als");
    const XmlElement simpler =
        written.root().child("LiveSet/Tracks/MidiTrack/DeviceChain/DeviceChain/Devices/OriginalSimpler");
    EXPECT_EQ(simpler.child("Pitch/Envelope/Slot/Value/SimplerPitchEnvelope/Amount").value("Manual"), "12");
    EXPECT_EQ(simpler.child("Lfo/Slot/Value/SimplerLfo/Frequency").value("Manual"), "4");
    EXPECT_FALSE(simpler.child("Lfo/Slot/Value/SimplerLfo/Retrigger/KeyMidi"));
    EXPECT_THAT(eleven.warnings, Not(Contains(HasSubstr("not taken as"))));

    // Live 9's pitch envelope counts its amount in another range: it is named, and its LFO goes.
    const Scratch nineFolder;
    const ConversionResult nine =
        Converter::convert(setOf(nineFolder, modulatedSimpler(nineFolder, 0, 36), "9.7_178"), nineFolder / "out/9.als");
    const XmlDocument nineSet = writtenSet(nineFolder / "out/9.als");
    const XmlElement older =
        nineSet.root().child("LiveSet/Tracks/MidiTrack/DeviceChain/DeviceChain/Devices/OriginalSimpler");
    EXPECT_FALSE(older.child("Pitch/Envelope/Slot/Value/SimplerPitchEnvelope"));
    // Numbered as Live 12 numbers it, which Live 9 did not.
    EXPECT_EQ(older.child("Lfo/Slot/Value/SimplerLfo").attr("Id"), "0");
    EXPECT_THAT(nine.warnings, Contains(AllOf(StartsWith("'OriginalSimpler' on 'Keys': 1 setting of the older set not "
                                                         "taken as it stands"),
                                              HasSubstr("Pitch/Envelope/Slot/Value/SimplerPitchEnvelope"))));
}

TEST(LiveDeviceSettings, KeepASlotTheSetHeldEmpty) {
    const StandInHome home;
    const Scratch folder;
    Converter::convert(setOf(folder, simplerWith(folder, ""), "12.0_12203"), folder / "out/Empty.als");
    const XmlDocument written = writtenSet(folder / "out/Empty.als");
    const XmlElement simpler =
        written.root().child("LiveSet/Tracks/MidiTrack/DeviceChain/DeviceChain/Devices/OriginalSimpler");
    ASSERT_TRUE(simpler.child("Filter/Slot/Value"));
    EXPECT_FALSE(simpler.child("Filter/Slot/Value").firstKid());
}

// The events of the envelope that a written track holds for the parameter at a path of its device.
std::vector<XmlElement> eventsOf(const XmlDocument& set, std::string_view parameterPath) {
    const XmlElement track = set.root().child("LiveSet/Tracks/AudioTrack");
    const XmlElement parameter = track.child("DeviceChain/DeviceChain/Devices").child(parameterPath);
    const auto target = parameter.child("AutomationTarget").attr("Id");
    for (const XmlElement envelope : track.all("AutomationEnvelopes/Envelopes/AutomationEnvelope")) {
        if (envelope.value("EnvelopeTarget/PointeeId") == target) return envelope.child("Automation/Events").kids();
    }
    return {};
}

TEST(LiveDeviceSettings, AutomationReachesTheDeviceWrittenForItsDevice) {
    const StandInHome home;
    const Scratch folder;
    TrackXml track{.element = "AudioTrack", .name = "Keys"};
    track.devices = "<Eq8 Id=\"0\"><Bands.1><ParameterA>" + param("IsOn", "true", 501) +
                    "</ParameterA></Bands.1><Bands.2><ParameterA>" + param("Gain", "0", 502) +
                    "</ParameterA></Bands.2></Eq8>"
                    // The Auto Filter of Live 8 to 12.1, whose cutoff is a key number.
                    "<AutoFilter Id=\"1\">" +
                    param("Cutoff", "40", 503) + "</AutoFilter>";
    track.envelopes =
        envelope(501, R"(<BoolEvent Time="-63072000" Value="true"/><BoolEvent Time="2" Value="false"/>)") +
        envelope(502, floatEvent(-63072000, 0) + floatEvent(0, 0) + floatEvent(4, 6)) +
        envelope(503, floatEvent(-63072000, 40) + floatEvent(0, 40) + floatEvent(8, 100));
    SetXml set;
    set.tracks = {track};
    const Path source = folder.write("Filtered.als", asBytes(set.xml()));

    const ConversionResult live = Converter::convert(source, folder / "out/Filtered.als");
    EXPECT_THAT(live.warnings, Not(Contains(HasSubstr("automation lanes on plug-in/device parameters not written"))));
    const XmlDocument written = writtenSet(folder / "out/Filtered.als");
    const std::vector<XmlElement> switched = eventsOf(written, "Eq8/Bands.1/ParameterA/IsOn");
    ASSERT_THAT(switched, SizeIs(2));
    EXPECT_EQ(switched[1].name(), "BoolEvent");
    EXPECT_EQ(switched[1].attr("Value"), "false");
    const std::vector<XmlElement> gain = eventsOf(written, "Eq8/Bands.2/ParameterA/Gain");
    ASSERT_THAT(gain, SizeIs(3));
    EXPECT_EQ(gain[2].attr("Value"), "6");
    // A rise of five octaves, which the newer filter's frequency takes in more than a straight line.
    const std::vector<XmlElement> cutoff = eventsOf(written, "AutoFilter2/Filter_Frequency");
    ASSERT_GT(cutoff.size(), 3U);
    const auto hertz = [](XmlElement event) { return std::stod(std::string(event.attr("Value").value_or("0"))); };
    EXPECT_NEAR(hertz(cutoff[1]), 440 * std::pow(2.0, (40 - 69) / 12.0), 0.01);
    EXPECT_NEAR(hertz(cutoff.back()), 440 * std::pow(2.0, (100 - 69) / 12.0), 1);
}

}  // namespace
}  // namespace trell

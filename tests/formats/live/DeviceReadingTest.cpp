/*
 * Checks how the devices on a track come out as plug-ins of its channel: racks, plug-ins with
 * their identity, Live's own effects, and the automation tied to them. The two macro tests parse a
 * rack's XML alone, bake its macros and look at the events in the same document; the others go
 * through readDevices and check the Project it returns. The device and rack helpers return plain
 * strings that can be joined and nested, so a chain can hold another rack.
 */
#include "formats/live/LiveSetXml.h"
#include "formats/live/format/Elements.h"
#include "formats/live/read/Devices.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace trell {
namespace {

using namespace LiveSetXml;

// An envelope finds its parameter by number: envelope(60, ...) drives the param that was built
// with 60 as its last argument.
Project readDevices(const Scratch& folder, const std::string& devices, const std::string& name = "Song.als",
                    const std::string& envelopes = "") {
    SetXml set;
    set.tracks = {{.name = "Drums", .devices = devices, .envelopes = envelopes}};
    return readSet(folder, set, name);
}

std::string device(std::string_view element, std::string_view body, std::string_view on = "true") {
    return fmt::format("<{0}>{1}{2}</{0}>", element, param("On", on), body);
}

// Each string in chains is one chain and may hold several devices in a row. Each chain's mixer has
// a volume of 0.5, which is 20 * log10(0.5) = -6.0 dB, the figure in the warning about a flattened
// rack. What is passed as extra lands beside the branches, where the macro controls go.
std::string rack(std::string_view name, std::string_view on, const std::vector<std::string>& chains,
                 std::string_view extra = "") {
    std::string branches;
    for (const std::string& chain : chains) {
        branches +=
            fmt::format("<AudioEffectBranch><DeviceChain><AudioToAudioDeviceChain><Devices>{}</Devices>"
                        "</AudioToAudioDeviceChain></DeviceChain>{}</AudioEffectBranch>",
                        chain, "<MixerDevice>" + param("Speaker", "true") + param("Volume", "0.5") + "</MixerDevice>");
    }
    return device("AudioEffectGroupDevice",
                  fmt::format(R"(<UserName Value="{}"/><Branches>{}</Branches>{})", name, branches, extra), on);
}

// Marks the plug-ins that are off, so that one list checks both order and state.
std::vector<std::string> names(const Channel& channel) {
    std::vector<std::string> list;
    for (const PluginPtr& plugin : channel.plugins) list.push_back(plugin->name + (plugin->enabled ? "" : " (off)"));
    return list;
}

TEST(LiveDeviceReading, FlattensRacksWithOneChain) {
    const Scratch folder;
    const std::string twoEffects = device("Reverb", "") + device("Saturator", "");
    // Joined in one string, the two effects form one chain. As two strings they would form two
    // chains, and the rack would be kept as a plug-in, as in the next test.
    const Project on = readDevices(folder, rack("Bus", "true", {twoEffects}));
    EXPECT_THAT(names(*on.tracks[0]->channel), ElementsAre("Reverb", "Saturator"));
    EXPECT_THAT(on.warnings, Contains("'Bus' on 'Drums': an Audio Effect Rack with one chain: its 2 device(s) placed "
                                      "on the track in its place; its chain volume -6.0 dB is not carried over; "
                                      "the rack's macros are not kept"));

    // The devices' own switches are on, but with the rack gone they have to take over its off
    // state, or they would start to sound. Both sets share a folder, so this one gets its own file
    // name.
    const Project off = readDevices(folder, rack("Bus", "false", {twoEffects}), "Off.als");
    EXPECT_THAT(names(*off.tracks[0]->channel), ElementsAre("Reverb (off)", "Saturator (off)"));
    EXPECT_THAT(off.warnings, Contains(HasSubstr("in its place (the rack was off: they are off); its chain volume")));
}

TEST(LiveDeviceReading, KeepsTheChainsOfAnAudioEffectRack) {
    const Scratch folder;
    const std::string nested = rack("Inner", "true", {device("Delay", "")});
    // Two chains keep the outer rack. The inner one has a single chain and is flattened within the
    // second, so Delay stands where Inner was.
    const Project song = readDevices(folder, rack("Split", "true", {device("Reverb", ""), nested}));
    const Plugin& split = *song.tracks[0]->channel->plugins.at(0);
    EXPECT_EQ(split.pluginID, "live.AudioEffectGroupDevice");
    ASSERT_THAT(split.chains, SizeIs(2));
    EXPECT_EQ(split.chains[1].at(0)->name, "Delay");
    // The message about the inner rack stays with the plug-in that holds it and does not reach the
    // song's warnings. Its place is given as the track and then the rack around it.
    EXPECT_THAT(split.chainNotes, ElementsAre(StartsWith("'Inner' on 'Drums / Split': an Audio Effect Rack")));
    EXPECT_THAT(song.warnings, Not(Contains(HasSubstr("Inner"))));
}

// As the reader parses a set and bakes its macros: the parameters found from the set's own events.
XmlDocument parsedSet(std::string_view text) {
    // The bytes are copied into a buffer for the parser, so a caller may pass a temporary string,
    // as the second loop of the next test does.
    const ByteView bytes = asBytes(text);
    return XmlDocument::parse(DecodedBytes(bytes.begin(), bytes.end()), LiveFormat::arrangerAutomation);
}

void bakeMacros(const XmlDocument& document) {
    // The mappings come from what the parse gathered, so parsing has to be done first. The
    // document is const, yet later reads of its events give the baked values.
    AbletonReader::MacroMappings(document.gathered()).bake(document.root());
}

TEST(LiveDeviceReading, BakesMacrosIntoMappedParameters) {
    // A gain of 0.1, mapped to controller 2 over the range 0.2 to 0.8. The channel tells whether
    // the mapping belongs to a macro: 16 does, 1 does not.
    const auto mapped = [](std::string_view channel, std::string_view manual) {
        return fmt::format(
            R"(<Gain>{}<ArrangerAutomation><Events><FloatEvent Time="-63072000" Value="0.1"/></Events>)"
            R"(</ArrangerAutomation><KeyMidi><Channel Value="{}"/><NoteOrController Value="2"/></KeyMidi>)"
            R"(<MidiControllerRange><Min Value="0.2"/><Max Value="0.8"/></MidiControllerRange></Gain>)",
            manual, channel);
    };
    const std::string secondMapping = R"(<KeyMidi><Channel Value="16"/><NoteOrController Value="2"/></KeyMidi>)";
    // The second mapping is inserted behind the first, so the one on channel 1 counts and the one
    // on channel 16 must not bake the parameter.
    std::string mappedTwice = mapped("1", "");
    mappedTwice.insert(mappedTwice.find("<MidiControllerRange>"), secondMapping);
    // The macro stands at 63.5 of 127, or 0.5, so a baked gain is 0.2 + 0.5 * (0.8 - 0.2) = 0.5.
    // Where 0.1 is expected, the event stays as written; that goes for a parameter with a Manual
    // value of its own too.
    const std::pair<std::string, std::string_view> cases[] = {
        {device("StereoGain", mapped("16", "")), "0.5"},
        {device("StereoGain", mapped("1", "")), "0.1"},
        {device("StereoGain", mapped("16", R"(<Manual Value="0.3"/>)")), "0.1"},
        {device("StereoGain", mappedTwice), "0.1"},
        // A rack inside keeps its own macros.
        {rack("Inner", "true", {device("StereoGain", mapped("16", ""))}), "0.1"},
    };
    for (const auto& [chain, expected] : cases) {
        const std::string text = rack("Bus", "true", {chain}, param("MacroControls.2", "63.5"));
        const XmlDocument document = parsedSet(text);
        bakeMacros(document);
        const XmlElement event = document.root().descendants("FloatEvent").at(0);
        EXPECT_EQ(event.attr("Value"), expected) << chain;
    }
    // A device beside an inner rack is baked and the inner rack's devices are not, whichever comes first.
    const std::string beside = device("StereoGain", mapped("16", ""));
    const std::string inner = rack("Inner", "true", {beside});
    // Both orders are needed: a walk that did not return to the outer rack's macros after the
    // inner rack would pass the first and fail the second.
    const std::pair<std::string, std::vector<std::string_view>> orders[] = {{beside + inner, {"0.5", "0.1"}},
                                                                            {inner + beside, {"0.1", "0.5"}}};
    for (const auto& [chain, expected] : orders) {
        const XmlDocument document = parsedSet(rack("Bus", "true", {chain}, param("MacroControls.2", "63.5")));
        bakeMacros(document);
        // The views own no text, so they are compared inside the loop, while the document is still
        // alive.
        std::vector<std::string_view> values;
        for (const XmlElement event : document.root().descendants("FloatEvent"))
            values.push_back(event.attr("Value").value_or(""));
        EXPECT_EQ(values, expected) << chain;
    }
}

// A macro is the child named by its index as Live writes it, from 0 to 15.
TEST(LiveDeviceReading, TakesMacrosOnlyByTheirOwnNames) {
    // Read loosely as numbers, "02", "1x" and "-0" would give 2, 1 and 0. Each mapping asks for
    // just that controller, so a loose match would show up as 0.5. "16" is well formed but one
    // past the last macro.
    const std::tuple<std::string_view, int, std::string_view> cases[] = {
        {"2", 2, "0.5"},  {"12", 12, "0.5"}, {"15", 15, "0.5"}, {"16", 16, "0.1"},
        {"02", 2, "0.1"}, {"1x", 1, "0.1"},  {"-0", 0, "0.1"},  {"", 0, "0.1"},
    };
    for (const auto& [index, controller, expected] : cases) {
        const std::string gain =
            fmt::format(R"(<Gain><ArrangerAutomation><Events><FloatEvent Time="-63072000" Value="0.1"/></Events>)"
                        R"(</ArrangerAutomation><KeyMidi><Channel Value="16"/><NoteOrController Value="{}"/></KeyMidi>)"
                        R"(<MidiControllerRange><Min Value="0.2"/><Max Value="0.8"/></MidiControllerRange></Gain>)",
                        controller);
        const std::string macro = param(fmt::format("MacroControls.{}", index), "63.5");
        const XmlDocument document = parsedSet(rack("Bus", "true", {device("StereoGain", gain)}, macro));
        bakeMacros(document);
        EXPECT_EQ(document.root().descendants("FloatEvent").at(0).attr("Value"), expected) << index;
    }
}

TEST(LiveDeviceReading, KeepsPlugInsWithTheirIdentity) {
    const Scratch folder;
    // Type and manufacturer are written as numbers and the subtype as text. Each number holds four
    // characters, the high byte first: 1635085685 is 0x61756D75, or aumu, and 1299148630 is
    // 0x4D6F6F56, or MooV.
    const std::string au = R"(<AuPluginDevice><PluginDesc><AuPluginInfo><Name Value="Synth"/>)"
                           R"(<Manufacturer Value="Maker"/><ComponentType Value="1635085685"/>)"
                           R"(<ComponentSubType Value="abcd"/><ComponentManufacturer Value="1299148630"/>)"
                           R"(<Preset><AuPreset><Buffer>0a 1B 2c</Buffer></AuPreset></Preset></AuPluginInfo>)"
                           R"(</PluginDesc></AuPluginDevice>)";
    // The four fields are signed 32-bit numbers, joined as 8 hex digits each: -1 gives FFFFFFFF, 0
    // gives 00000000, 305419896 gives 12345678 and 16 gives 00000010.
    const std::string vst3 = R"(<PluginDevice><PluginDesc><Vst3PluginInfo><Name Value="Comp"/><Uid>)"
                             R"(<Fields.0 Value="-1"/><Fields.1 Value="0"/><Fields.2 Value="305419896"/>)"
                             R"(<Fields.3 Value="16"/></Uid><Preset><Vst3Preset><ProcessorState>0102</ProcessorState>)"
                             R"(<ControllerState/></Vst3Preset></Preset></Vst3PluginInfo></PluginDesc></PluginDevice>)";
    // Two numbers with different uses: 60 links the value to its envelope, while the ParameterId
    // of -2 becomes the name of the lane's parameter.
    const std::string vst2 = R"(<PluginDevice><PluginDesc><VstPluginInfo><PlugName Value="Old"/>)"
                             R"(<UniqueId Value="1234"/></VstPluginInfo></PluginDesc><ParameterList>)"
                             R"(<PluginFloatParameter><ParameterName Value="Cutoff"/><ParameterId Value="-2"/>)" +
                             param("ParameterValue", "0.5", 60) +
                             "</PluginFloatParameter></ParameterList></PluginDevice>";
    // The order matters: the instrument comes first, which makes the plug-in after it an effect,
    // and the indices below follow it.
    const Project song = readDevices(folder, au + vst3 + vst2, "Song.als", envelope(60, floatEvent(0, 0.25)));
    const auto& plugins = song.tracks[0]->channel->plugins;
    EXPECT_EQ(plugins[0]->pluginID, "aumu:abcd:MooV");
    EXPECT_EQ(plugins[0]->role, PluginRole::instrument);
    // Hex digits are read in either case, and the blanks between the bytes are skipped.
    EXPECT_EQ(plugins[0]->state, (Bytes{0x0A, 0x1B, 0x2C}));
    EXPECT_EQ(plugins[1]->pluginID, "FFFFFFFF000000001234567800000010");
    EXPECT_EQ(plugins[1]->role, PluginRole::audioFX);  // an instrument stands before it
    EXPECT_EQ(plugins[1]->stateExt, ".vstpreset");
    EXPECT_EQ(plugins[2]->format, PluginFormat::vst2);
    EXPECT_EQ(plugins[2]->pluginID, "1234");
    const Automation& lane = *song.tracks[0]->channel->automation.at(0);
    EXPECT_EQ(lane.target.kind, AutoKind::pluginParam);
    EXPECT_EQ(lane.target.paramID, "4294967294");  // the unsigned reading of -2
    // The lane has to lead to the very plug-in in the channel's list, so the pointers are compared
    // and not the contents.
    EXPECT_EQ(lane.target.plugin.lock(), plugins[2]);
}

TEST(LiveDeviceReading, DescribesLiveEQsAndEffects) {
    const Scratch folder;
    const std::string eq3 =
        device("FilterEQ3", param("LowOn", "false") + param("FreqLo", "250") + param("FreqHi", "2500"));
    const std::string eq8 = device("Eq8", "<Bands.0><ParameterA>" + param("Mode", "3") + param("Gain", "12") +
                                              param("Q", "1") + param("Freq", "1000") + "</ParameterA></Bands.0>");
    const Project song = readDevices(folder, eq3 + eq8 + device("Operator", ""));
    const auto& plugins = song.tracks[0]->channel->plugins;
    ASSERT_TRUE(plugins[0]->eq);
    // The bell sits midway between the two crossover frequencies on a logarithmic scale: sqrt(250
    // * 2500) = 790.569.
    EXPECT_NEAR(plugins[0]->eq->bands[1].freq, 790.569, 0.001);
    // LowOn is false, so the low shelf takes the 30 dB cut.
    EXPECT_EQ(plugins[0]->eq->bands[0].gain, -30);
    EXPECT_THAT(song.warnings, Contains("'FilterEQ3' on 'Drums': approximated: EQ Three (a crossover isolator) as a "
                                        "low shelf, a bell and a high shelf; a band switched off as a 30 dB cut"));
    ASSERT_TRUE(plugins[1]->eq);
    EXPECT_NEAR(plugins[1]->eq->bands[0].q, 1.973, 0.001);  // Adaptive Q narrows a loud bell
    EXPECT_EQ(plugins[1]->vendor, "Ableton");
    EXPECT_EQ(plugins[2]->pluginID, "live.Operator");
    // An instrument although two effects stand before it: here the kind of device decides, not its
    // place in the chain.
    EXPECT_EQ(plugins[2]->role, PluginRole::instrument);
    EXPECT_EQ(plugins[2]->vendor, "");
}

TEST(LiveDeviceReading, TurnsStockEnvelopesIntoNeutralLanes) {
    const Scratch folder;
    const std::string reverb = device("Reverb", param("DecayTime", "2000", 40) + param("RoomSize", "50", 41));
    const Project song =
        readDevices(folder, reverb, "Song.als",
                    envelope(40, floatEvent(0, 1000) + floatEvent(4, 4000)) + envelope(41, floatEvent(0, 10)));
    const auto& lanes = song.tracks[0]->channel->automation;
    ASSERT_THAT(lanes, Not(IsEmpty()));
    // The lane is named by an id that starts with "stock:" and not by a path inside the device, as
    // the lanes of Operator are in the next test.
    EXPECT_EQ(lanes[0]->target.kind, AutoKind::nativeParam);
    EXPECT_THAT(lanes[0]->target.paramID, StartsWith("stock:"));
}

// A parameter is named by its path inside the device; the lists of a device's plug-in and racks hold none of its own,
// and an older set keeps a parameter's events on the parameter itself.
TEST(LiveDeviceReading, FindsANativeDevicesParametersByTheirPaths) {
    const Scratch folder;
    // The name is used twice and the events stand before the id, hence the numbered fields in the
    // format.
    const auto older = [](std::string_view name, int target, std::string_view events) {
        return fmt::format(R"(<{0}><ArrangerAutomation><Events>{1}</Events></ArrangerAutomation>)"
                           R"(<AutomationTarget Id="{2}"/></{0}>)",
                           name, events, target);
    };
    // Hidden has an envelope just as Volume does, but it lies in a ParameterList, so no lane may
    // come of it. Tone and Spread carry their own events and need no envelope.
    const std::string operatorBody = "<Oscillator.0>" + param("Volume", "0.5", 50) + "</Oscillator.0>" +
                                     "<ParameterList>" + param("Hidden", "1", 51) + "</ParameterList>" +
                                     older("Tone", 52, floatEvent(-63072000, 1) + floatEvent(2, 0.25)) +
                                     older("Spread", 53, floatEvent(-63072000, 1));
    const Project song =
        readDevices(folder, device("Operator", operatorBody), "Song.als",
                    envelope(50, floatEvent(0, 0.5) + floatEvent(4, 1)) + envelope(51, floatEvent(0, 1)));
    std::vector<std::string> found;
    for (const AutomationPtr& lane : song.tracks[0]->channel->automation)
        found.push_back(lane->target.paramID + " " + std::to_string(lane->points.size()));
    // A name is the device, a dot, and then the elements on the way down, joined by slashes. Of
    // Tone's two events one point is left, and Spread, whose only event is the one at -63072000,
    // gets no lane.
    EXPECT_THAT(found, ElementsAre("Operator.Oscillator.0/Volume 2", "Operator.Tone 1"));
}

}  // namespace
}  // namespace trell

// The routes of a Live set through a conversion: what keys each device's side-chain, what each track takes in, which
// launcher slots stop their track, and the references that Live's own sets hold.
#include <fmt/format.h>

#include "base/Collections.h"
#include "files/ZipReader.h"
#include "formats/dawproject/read/DAWprojectReader.h"
#include "formats/live/LiveSetXml.h"
#include "formats/live/write/LiveResources.h"
#include "pipeline/Converter.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"
#include "support/RealSongs.h"
#include "support/Testing.h"

namespace trell {
namespace {

using namespace LiveSetXml;
using testing::Each;
using testing::Pair;

// A converted set is gzip-compressed XML, unlike the plain text that most of these tests start
// from, so it has to be unpacked before it is parsed.
XmlDocument writtenSet(const Path& file) { return XmlDocument::parse(Gzip::decompress(readFile(file), 1 << 30)); }

// The name shown for the source is always "Source", whatever the target is. A warning that quotes
// this name therefore took it from the set and not from a track.
std::string sideChain(std::string_view target, bool on = true) {
    return fmt::format(R"(<SideChain><OnOff><Manual Value="{}"/></OnOff><RoutedInput><Routable>)"
                       R"(<Target Value="{}"/><UpperDisplayString Value="Source"/><LowerDisplayString Value=""/>)"
                       R"(</Routable></RoutedInput></SideChain>)",
                       on, target);
}

// The text goes inside the Mixer element of a TrackXml, so it closes that element first and opens
// another at the end, which leaves the routing as the mixer's neighbour.
std::string routing(std::string_view name, std::string_view target) {
    return fmt::format(R"(</Mixer><{0}><Target Value="{1}"/></{0}><Mixer>)", name, target);
}

// The written tracks by name.
std::map<std::string, XmlElement> tracksOf(const XmlDocument& set) {
    // Of two tracks with the same name only the first is kept, so the tracks of a test need names
    // of their own. The elements are handles into the set, so the document has to be kept for as
    // long as the map is used.
    std::map<std::string, XmlElement> tracks;
    for (const XmlElement track : set.root().child("LiveSet/Tracks").kids())
        tracks.emplace(track.value("Name/EffectiveName").value_or(""), track);
    return tracks;
}

// A value that is missing shows as "?", while one that is there but empty leaves nothing after the
// bar. The expected texts that end in "| " rely on this difference.
std::string routeOf(XmlElement routing) {
    return fmt::format("{} | {} | {}", routing.value("Target").value_or("?"),
                       routing.value("UpperDisplayString").value_or("?"),
                       routing.value("LowerDisplayString").value_or("?"));
}

// Ten tracks lie between the kick and the keys in the source: the written ids are others.
TEST(LiveSetRouting, SideChainsComeFromTheTrackTheSetNamedAsWritten) {
    const StandInHome home;
    const Scratch folder;
    TrackXml kick{.id = "90", .name = "Kick"};
    TrackXml keys{.id = "12", .name = "Keys"};
    // The five devices take their key from the Kick after its effects, from their own track before
    // its effects, from a track 77 that does not exist, from a chain inside the Kick, and from the
    // Kick after its mixer. The last is a plug-in, which has to be routed as Live's own devices
    // are.
    keys.devices = R"(<Compressor2 Id="0"><On><Manual Value="true"/></On>)" + sideChain("AudioIn/Track.90/PostFxOut") +
                   "</Compressor2>" + R"(<AutoFilter Id="1"><On><Manual Value="true"/></On>)" +
                   sideChain("AudioIn/Track.12/PreFxOut") + "</AutoFilter>" +
                   R"(<Gate Id="2"><On><Manual Value="true"/></On>)" + sideChain("AudioIn/Track.77/PostFxOut") +
                   "</Gate>" + R"(<Compressor2 Id="3"><On><Manual Value="true"/></On>)" +
                   sideChain("AudioIn/Track.90/DeviceOut.0.B0,PreFxOut") + "</Compressor2>" +
                   R"(<AuPluginDevice Id="4"><On><Manual Value="true"/></On><PluginDesc><AuPluginInfo>)"
                   R"(<Name Value="Duck"/><ComponentType Value="1635083896"/><ComponentSubType Value="dcmp"/>)"
                   R"(<ComponentManufacturer Value="appl"/></AuPluginInfo></PluginDesc>)" +
                   sideChain("AudioIn/Track.90/TrackOut") + "</AuPluginDevice>";
    SetXml set;
    set.tracks = {kick, keys};
    // The main track's device is keyed by the Kick too, although the main track is not in the list
    // of tracks.
    set.mainDevices = R"(<Compressor2 Id="0"><On><Manual Value="true"/></On>)" +
                      sideChain("AudioIn/Track.90/PostFxOut") + "</Compressor2>";
    const Path source = folder.write("Keyed.als", asBytes(set.xml()));
    const ConversionResult result = Converter::convert(source, folder / "out/Keyed.als");

    const XmlDocument written = writtenSet(folder / "out/Keyed.als");
    const auto tracks = tracksOf(written);
    const std::string kickId(tracks.at("Kick").attr("Id").value_or(""));
    const std::string keysId(tracks.at("Keys").attr("Id").value_or(""));
    // If the Kick happened to keep its id, a target copied unchanged would look right and the
    // checks below would prove nothing, so the test stops here in that case.
    ASSERT_NE(kickId, "90");
    std::vector<std::string> keyed;
    // Each device is put down with its name, whether its side-chain is on and its route, in the
    // order of the chain. One list then shows a lost device, a wrong order or a wrong route.
    for (const XmlElement device : tracks.at("Keys").child("DeviceChain/DeviceChain/Devices").kids())
        keyed.push_back(fmt::format("{}: {} {}", device.name(), device.value("SideChain/OnOff/Manual").value_or("?"),
                                    routeOf(device.child("SideChain/RoutedInput/Routable"))));
    // The routes name the tracks by their new ids. The two that could not be resolved are written
    // with no source and switched off, since a side-chain left on with nothing coming in would
    // keep the device from reacting to its own input. The filter is written under the name
    // AutoFilter2.
    EXPECT_THAT(keyed,
                ElementsAre(fmt::format("Compressor2: true AudioIn/Track.{}/PostFxOut | Kick | Post FX", kickId),
                            fmt::format("AutoFilter2: true AudioIn/Track.{}/PreFxOut | Keys | Pre FX", keysId),
                            "Gate: false AudioIn/None | No Output | ", "Compressor2: false AudioIn/None | No Output | ",
                            fmt::format("AuPluginDevice: true AudioIn/Track.{}/TrackOut | Kick | Post Mixer", kickId)));
    EXPECT_EQ(routeOf(written.root().child("LiveSet/MainTrack/DeviceChain/DeviceChain/Devices/Compressor2/SideChain/"
                                           "RoutedInput/Routable")),
              fmt::format("AudioIn/Track.{}/PostFxOut | Kick | Post FX", kickId));
    // A track that the set does not hold, and a chain inside a track: the device is keyed by its own input.
    EXPECT_THAT(result.warnings, Contains(HasSubstr("'Gate' on 'Keys': its side-chain from a track that the set does "
                                                    "not hold not read")));
    // "Source" is the display name from the set. The track is known in this case and only the
    // chain inside it is not, so the warning quotes what the user saw in Live.
    EXPECT_THAT(result.warnings,
                Contains(HasSubstr("'Compressor2' on 'Keys': its side-chain from 'Source' not read: it is keyed by its "
                                   "own input")));

    // A target that routes no side-chains says so.
    const ConversionResult dawproject = Converter::convert(source, folder / "out/Keyed.dawproject");
    // It says so once: the side-chain is no setting that the device's description lacks.
    EXPECT_THAT(dawproject.notCarried, Not(Contains(HasSubstr("SideChain/"))));
    // The set has six side-chains, five on Keys and one on the main track. The two that were
    // passed over with a warning are already dealt with, which leaves the four that the Live set
    // above was written with.
    EXPECT_THAT(dawproject.notCarried, Contains(StartsWith("4 devices keyed through their side-chain by other audio "
                                                           "than their own (DAWproject routes no side-chains")));
    // Live to Live keeps the routes, so the loss must be reported by the target that causes it and
    // not by the reader.
    EXPECT_THAT(result.notCarried, Not(Contains(HasSubstr("side-chain"))));
    // Nor does the device's own translation say the side-chain is lost where it is kept.
    EXPECT_THAT(result.warnings, Not(Contains(HasSubstr("side chain"))));
}

// A return track is written after the tracks that it keys, and is keyed after its mixer.
TEST(LiveSetRouting, SideChainsComeFromTracksWrittenLater) {
    const StandInHome home;
    const Scratch folder;
    TrackXml bus{.element = "ReturnTrack", .id = "5", .name = "Bus"};
    TrackXml keys{.id = "12", .name = "Keys"};
    keys.devices = R"(<Compressor2 Id="0"><On><Manual Value="true"/></On>)" + sideChain("AudioIn/Track.5/TrackOut") +
                   "</Compressor2>";
    SetXml set;
    // Keys stands before the bus that keys it, so the bus has no written id yet when the
    // compressor is written. The route has to be filled in later.
    set.tracks = {keys, bus};
    const Path source = folder.write("Bus.als", asBytes(set.xml()));
    Converter::convert(source, folder / "out/Bus.als");
    const XmlDocument written = writtenSet(folder / "out/Bus.als");
    const auto tracks = tracksOf(written);
    const XmlElement compressor = tracks.at("Keys").child("DeviceChain/DeviceChain/Devices/Compressor2");
    // TrackOut is the signal after the mixer, so the bus's fader affects how strongly the
    // compressor reacts.
    EXPECT_EQ(routeOf(compressor.child("SideChain/RoutedInput/Routable")),
              fmt::format("AudioIn/Track.{}/TrackOut | Bus | Post Mixer", tracks.at("Bus").attr("Id").value_or("")));
}

// A Drum Rack is built apart before it takes its place on the track: its pads' side-chains are routed where it stands,
// and each chain plays into the rack, whichever rack it was copied from.
TEST(LiveSetRouting, PadsOfADrumRackAreKeyedAndPlayIntoTheRack) {
    const StandInHome home;
    const Scratch folder;
    TrackXml drums{.id = "2", .name = "Drums"};
    // Makes one pad as a branch of the rack, with the devices given as text inside the chain that
    // turns MIDI into audio.
    const auto pad = [](std::string_view name, int note, std::string_view devices) {
        return fmt::format(R"(<DrumBranch><Name><EffectiveName Value="{}"/></Name><BranchInfo>)"
                           R"(<ReceivingNote Value="{}"/></BranchInfo><DeviceChain><MidiToAudioDeviceChain><Devices>)"
                           R"({}</Devices></MidiToAudioDeviceChain></DeviceChain></DrumBranch>)",
                           name, note, devices);
    };
    // Only the Kick pad has a device, keyed by the Bass track that follows in the set. The Snare's
    // chain is empty, so the rack also has a pad with nothing to route.
    drums.devices = "<DrumGroupDevice><Branches>" +
                    pad("Kick", 92,
                        R"(<Compressor2 Id="0"><On><Manual Value="true"/></On>)" +
                            sideChain("AudioIn/Track.3/PostFxOut") + "</Compressor2>") +
                    pad("Snare", 90, "") + "</Branches></DrumGroupDevice>";
    SetXml set;
    set.tracks = {drums, TrackXml{.id = "3", .name = "Bass"}};
    const Path source = folder.write("Kit.als", asBytes(set.xml()));
    Converter::convert(source, folder / "out/Kit.als");

    const XmlDocument written = writtenSet(folder / "out/Kit.als");
    const auto tracks = tracksOf(written);
    const XmlElement rack = tracks.at("Drums").child("DeviceChain/DeviceChain/Devices/DrumGroupDevice");
    // Without a rack the loop below would find no branches and the later failures would say
    // little, so the test ends here.
    ASSERT_TRUE(rack);
    std::vector<std::string> keyed, chains;
    for (const XmlElement branch : rack.child("Branches").kids()) {
        chains.push_back(routeOf(branch.child("MixerDevice/RoutingHelper/Routable")));
        const XmlElement compressor = branch.child("DeviceChain/MidiToAudioDeviceChain/Devices/Compressor2");
        // The Snare has no compressor and adds nothing, so exactly one route is expected in this
        // list.
        if (compressor) keyed.push_back(routeOf(compressor.child("SideChain/RoutedInput/Routable")));
    }
    EXPECT_THAT(keyed, ElementsAre(fmt::format("AudioIn/Track.{}/PostFxOut | Bass | Post FX",
                                               tracks.at("Bass").attr("Id").value_or(""))));
    // Inside a rack, "No Output" is the entry of a chain that plays into the rack itself. A target
    // left from another rack or track would show here.
    EXPECT_THAT(chains, Each("AudioOut/None | No Output | "));
    // The check on each chain also holds for an empty list, so the count has to be checked as
    // well.
    EXPECT_THAT(chains, SizeIs(2));
}

TEST(LiveSetRouting, TracksTakeTheInputsTheSetGaveThem) {
    const StandInHome home;
    const Scratch folder;
    // Makes an audio track with the given input. The routing is added to the mixer's text and
    // lands beside the mixer.
    const auto audio = [](std::string id, std::string name, std::string_view input) {
        TrackXml track{.element = "AudioTrack", .id = std::move(id), .name = std::move(name)};
        track.mixer += routing("AudioInputRouting", input);
        track.sequencer = R"(<MonitoringEnum Value="0"/>)";
        return track;
    };
    // The same for a MIDI track, where only the MIDI input is set and nothing is said of the audio
    // input.
    const auto midi = [](std::string id, std::string name, std::string_view input) {
        TrackXml track{.id = std::move(id), .name = std::move(name)};
        track.mixer += routing("MidiInputRouting", input);
        return track;
    };
    SetXml set;
    // Channel numbers in the targets count from 0 and the names shown count from 1: M1 is input 2,
    // S1 is the second pair, 3/4, and External.All/3 is channel 4. The -1 stands for all channels
    // and shows no channel name.
    set.tracks = {audio("1", "Voice", "AudioIn/External/M1"), audio("2", "Quiet", "AudioIn/None"),
                  audio("3", "Resample", "AudioIn/Track.1/PostFxOut"), audio("4", "Pair", "AudioIn/External/S1"),
                  midi("5", "Keys", "MidiIn/None"), midi("6", "Lead", "MidiIn/External.All/3"),
                  midi("7", "Any", "MidiIn/External.All/-1"), TrackXml{.id = "8", .name = "Silent"},
                  // Resampling the main output, as Live 12 and the Live before it name it.
                  audio("9", "Main", "AudioIn/Main"), audio("10", "Master", "AudioIn/Master"),
                  // MIDI from a track that the set does not hold, and from the track itself.
                  midi("11", "Lost", "MidiIn/Track.99/TrackOut"), midi("12", "Self", "MidiIn/Track.12/TrackOut")};
    const Path source = folder.write("Inputs.als", asBytes(set.xml()));
    const ConversionResult toLive = Converter::convert(source, folder / "out/Inputs.als");
    EXPECT_THAT(toLive.warnings, Not(Contains(HasSubstr("its audio input"))));
    // Both tracks lose their input, but for different reasons, and the warning has to give the
    // right one. A track that took MIDI from itself would feed its own output back.
    EXPECT_THAT(toLive.warnings,
                testing::IsSupersetOf({"Lost: its MIDI input 'MidiIn/Track.99/TrackOut' from a track that the set does "
                                       "not hold not read: it takes no MIDI input",
                                       "Self: its MIDI input 'MidiIn/Track.12/TrackOut' from itself not read: it takes "
                                       "no MIDI input"}));

    const XmlDocument written = writtenSet(folder / "out/Inputs.als");
    const auto tracks = tracksOf(written);
    std::map<std::string, std::string> inputs;
    for (const auto& [name, track] : tracks) {
        // A MIDI track is judged by its MIDI input and an audio track by its audio input, so the
        // map holds one route for each track.
        const bool isMidi = track.name() == "MidiTrack";
        inputs[name] = routeOf(track.child(isMidi ? "DeviceChain/MidiInputRouting" : "DeviceChain/AudioInputRouting"));
    }
    const std::string voiceId(tracks.at("Voice").attr("Id").value_or(""));
    // Where the set says nothing of an input, the track takes the template's.
    const XmlDocument live = writtenSet(AbletonWriter::standInTemplate());
    // The template's first MIDI track shows what an input looks like when the source does not
    // mention it. Comparing with the template keeps the test right if the template changes.
    const XmlElement prototype = live.root().child("LiveSet/Tracks/MidiTrack/DeviceChain");
    // A std::map is sorted by its keys, so the expected pairs stand in alphabetical order and not
    // in the order of the set. Main and Master come out alike, because both names for the main
    // output are written in the newer form.
    EXPECT_THAT(
        inputs,
        ElementsAre(
            Pair("Any", "MidiIn/External.All/-1 | Ext: All Ins | "), Pair("Keys", "MidiIn/None | No Input | "),
            Pair("Lead", "MidiIn/External.All/3 | Ext: All Ins | Ch. 4"), Pair("Lost", "MidiIn/None | No Input | "),
            Pair("Main", "AudioIn/Main | Resampling | "), Pair("Master", "AudioIn/Main | Resampling | "),
            Pair("Pair", "AudioIn/External/S1 | Ext. In | 3/4"), Pair("Quiet", "AudioIn/None | No Input | "),
            Pair("Resample", fmt::format("AudioIn/Track.{}/PostFxOut | Voice | Post FX", voiceId)),
            Pair("Self", "MidiIn/None | No Input | "), Pair("Silent", routeOf(prototype.child("MidiInputRouting"))),
            Pair("Voice", "AudioIn/External/M1 | Ext. In | 2")));
    // One of these tracks sets its MIDI input and the other sets nothing, but neither mentions its
    // audio input, which has to stay as in the template.
    for (const std::string name : {"Keys", "Silent"})
        EXPECT_EQ(routeOf(tracks.at(name).child("DeviceChain/AudioInputRouting")),
                  routeOf(prototype.child("AudioInputRouting")))
            << name;

    // Another target is told of the tracks that take another's audio, as of those that take its MIDI.
    const ConversionResult dawproject = Converter::convert(source, folder / "out/Inputs.dawproject");
    // The three are Resample, which takes another track's audio, and Main and Master, which take
    // the main output. Inputs from the interface are not counted.
    EXPECT_THAT(dawproject.notCarried,
                Contains("3 tracks that take their audio from another track or the main output (they play only their "
                         "own clips: DAWproject has no audio from one track to another)"));
    // The same source loses nothing here when the target is Live, so the message belongs to the
    // DAWproject writer alone.
    EXPECT_THAT(toLive.notCarried, Not(Contains(HasSubstr("audio from another track"))));
}

// The audio input of each audio and MIDI track, and the MIDI input of each MIDI track, by the track's name, as "<name>
// <routing>"; a track taken from is named by its name, and the main output by the name Live 12 gives it.
std::map<std::string, std::string> inputsByName(const XmlDocument& set) {
    const std::vector<XmlElement> tracks = set.root().child("LiveSet/Tracks").kids();
    std::map<std::string, std::string> names;
    // The names are gathered in a pass of their own, since a track may take its input from one
    // that stands later in the set.
    for (const XmlElement track : tracks)
        names.emplace(track.attr("Id").value_or(""), track.value("Name/EffectiveName").value_or(""));
    std::map<std::string, std::string> inputs;
    for (const XmlElement track : tracks) {
        const bool midi = track.name() == "MidiTrack";
        // Groups and return tracks are passed over, though their names were gathered above, as
        // another track may take their audio.
        if (!midi && track.name() != "AudioTrack") continue;
        for (const std::string routing : {"AudioInputRouting", "MidiInputRouting"}) {
            if (!midi && routing == "MidiInputRouting") continue;
            std::string target(track.child("DeviceChain/" + routing).value("Target").value_or(""));
            if (target.empty()) continue;
            // The 14 is the length of "AudioIn/Master". Only that part is replaced, so anything
            // after it stays, and old and new sets can be compared.
            if (target.starts_with("AudioIn/Master")) target.replace(0, 14, "AudioIn/Main");
            // Ids change when a set is written, so they are replaced by names. With id 90 for the
            // Kick, "AudioIn/Track.90/PostFxOut" has "/Track." at 7, the id at 14 and the next
            // slash at 16. The eight characters of "Track.90" are exchanged, which gives
            // "AudioIn/'Kick'/PostFxOut". If no slash follows, both the id and the replacement run
            // to the end of the text.
            if (const size_t from = target.find("/Track."); from != std::string::npos) {
                const size_t id = from + 7, slash = target.find('/', id);
                // An id that belongs to no track is shown as '?', which still differs from any
                // real name in a failed comparison.
                const std::string* name = findValue(names, target.substr(id, slash - id));
                target.replace(from + 1, slash - from - 1, "'" + (name ? *name : "?") + "'");
            }
            // The key joins the track's name and the kind of input. Of several tracks with the
            // same name only the first is kept, so the later ones are not compared.
            inputs.emplace(fmt::format("{} {}", track.value("Name/EffectiveName").value_or(""), routing), target);
        }
    }
    return inputs;
}

// Every track of every real set takes what it took once written again: the interface's inputs, another track, the main
// output it resamples, or none.
TEST(LiveSetRouting, EveryRealSetsTracksTakeTheirInputsThroughLive) {
    // The real songs are not needed to run the tests: where their folder is missing, this one is
    // skipped and does not fail.
    if (!isFolder(realSongsFolder() / "live")) GTEST_SKIP() << "no real Live sets at hand";
    const Scratch folder;
    int sets = 0;
    for (const Path& songFolder : listFolder(realSongsFolder() / "live")) {
        if (!isFolder(songFolder)) continue;
        for (const Path& set : listFolder(songFolder)) {
            if (pathExtension(set) != "als") continue;
            // Each set is written into a numbered folder of its own, so two sets with the same
            // file name do not overwrite each other.
            const Path out = folder / std::to_string(++sets) / fileName(set);
            const ConversionResult result = Converter::convert(set, out);
            // Every warning about an input that was not read quotes its target right after the
            // word "input", so this piece of text finds audio and MIDI alike.
            EXPECT_THAT(result.warnings, Not(Contains(HasSubstr("input '")))) << fileName(set);
            const auto source = inputsByName(writtenSet(set));
            const auto written = inputsByName(writtenSet(out));
            // The walk goes over the source's inputs, so a track that was lost shows as "(not
            // written)". A track that appears only in the written set is not noticed.
            for (const auto& [track, input] : source) {
                const std::string* kept = findValue(written, track);
                EXPECT_EQ(kept ? *kept : "(not written)", input) << fileName(set) << ": " << track;
            }
        }
    }
    // If the folder were there but held no sets, the loops would check nothing and the test would
    // pass, so at least one set is required.
    EXPECT_GT(sets, 0);
}

// Launching the second or the third scene leaves the track playing; the others stop it.
TEST(LiveSetRouting, KeepsTheSlotsWithoutStopButtons) {
    const StandInHome home;
    const Scratch folder;
    const std::string clip = midiClip(loop(0, 4, 0, true), midiNote(0, 1));
    TrackXml keys{.id = "1", .name = "Keys"};
    // The three slots are an empty one that stops the track, an empty one that does not, and one
    // with a clip that does not. An empty slot without a stop button is the easiest to lose, since
    // it has no clip to keep it.
    keys.sequencer = R"(<ClipSlotList><ClipSlot><HasStop Value="true"/><ClipSlot><Value/></ClipSlot></ClipSlot>)"
                     R"(<ClipSlot><HasStop Value="false"/><ClipSlot><Value/></ClipSlot></ClipSlot>)"
                     R"(<ClipSlot><HasStop Value="false"/><ClipSlot><Value>)" +
                     clip + "</Value></ClipSlot></ClipSlot></ClipSlotList>";
    SetXml set;
    set.tracks = {keys};
    const Path source = folder.write("Stops.als", asBytes(set.xml()));
    Converter::convert(source, folder / "out/Stops.als");
    const XmlDocument written = writtenSet(folder / "out/Stops.als");
    std::vector<std::string> stops;
    for (const XmlElement slot : tracksOf(written).at("Keys").all("DeviceChain/MainSequencer/ClipSlotList/ClipSlot"))
        stops.emplace_back(slot.value("HasStop").value_or("?"));
    // The set has scenes beyond the track's slots, which stop it.
    std::vector<std::string> expected(std::max<size_t>(stops.size(), 3), "true");
    expected[1] = expected[2] = "false";
    EXPECT_EQ(stops, expected);

    // DAWproject holds the slots that hold clips or have no stop button.
    Converter::convert(source, folder / "out/Stops.dawproject");
    const XmlDocument project =
        XmlDocument::parse(ZipReader(folder / "out/Stops.dawproject").read("project.xml", 1 << 24));
    std::vector<std::string> projectStops;
    // The attribute is read from the raw XML of the project, so this checks the writer by itself,
    // before the reader is brought in below.
    for (const XmlElement slot : project.root().descendants("ClipSlot"))
        projectStops.emplace_back(slot.attr("hasStop").value_or("?"));
    // The first slot is empty and has a stop button, which is the ordinary case, so it is not
    // written. The two others are, one for its missing button alone and one for its clip as well.
    EXPECT_THAT(projectStops, ElementsAre("false", "false"));
    const Project back = DAWprojectReader::read(folder / "out/Stops.dawproject", folder / "work");
    // Slots count from 0 here, so 1 and 2 are the second and third scenes. The positions have to
    // survive although the first slot was left out of the file.
    EXPECT_THAT(back.tracks.at(0)->slotsWithoutStop, ElementsAre(1, 2));
}

// What Live's own sets hold of the groove pool and of return tracks.
TEST(LiveSetRouting, WritesReturnTracksAndTheGroovePoolAsLiveDoes) {
    const StandInHome home;
    const Scratch folder;
    SetXml set;
    // The clip is in the second slot and has no notes, which makes the scenes and slots exist
    // without adding anything else to the set.
    set.tracks = {TrackXml{.id = "1", .name = "Keys", .sequencer = slots({"", midiClip(loop(0, 4, 0, true), "")})},
                  TrackXml{.element = "ReturnTrack", .id = "2", .name = "A"},
                  TrackXml{.element = "ReturnTrack", .id = "3", .name = "B"}};
    const Path source = folder.write("Returns.als", asBytes(set.xml()));
    Converter::convert(source, folder / "out/Returns.als");
    const XmlDocument written = writtenSet(folder / "out/Returns.als");
    // The value -1 says that no groove is the default. Any other id would have to name a groove in
    // the pool.
    EXPECT_EQ(written.root().value("LiveSet/GroovePool/DefaultGrooveId"), "-1");
    for (const std::string name : {"A", "B"}) {
        // The element is copied out of a map that is gone after this line. It stays usable because
        // it points into the written set, which lives until the end of the test.
        const XmlElement track = tracksOf(written).at(name);
        std::vector<std::string> enabled;
        // With two return tracks, each track has two sends, and a return has one to itself among
        // them. All of them are off on a return, as a return that fed itself or the other one
        // could build up a loop.
        track.forEachAlong("DeviceChain/Mixer/Sends/TrackSendHolder", [&](XmlElement holder) {
            enabled.emplace_back(holder.value("EnabledByUser").value_or("?"));
        });
        EXPECT_THAT(enabled, ElementsAre("false", "false")) << name;
        // The launcher clip on Keys makes slots for the ordinary track, but a return track must be
        // written without slots in its freeze sequencer.
        EXPECT_THAT(track.all("DeviceChain/FreezeSequencer/ClipSlotList/ClipSlot"), IsEmpty()) << name;
    }
}

}  // namespace
}  // namespace trell

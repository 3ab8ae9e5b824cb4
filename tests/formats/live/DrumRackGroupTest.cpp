// A Drum Rack track inside a Live group stays the track it was: the group is a group of tracks, not a drum machine. A
// Drum Rack inside a rack that gives way to its one chain is the track's own.
#include <fmt/format.h>

#include "files/Gzip.h"
#include "formats/live/LiveSetXml.h"
#include "pipeline/Converter.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/Xml.h"
#include "support/Testing.h"

namespace trell {
namespace {

using namespace LiveSetXml;

// ReceivingNote counts down from 128, so 92 is key 36 and 90 is key 38. The name goes into the
// attribute unescaped and must hold no quote, ampersand or angle bracket. The device list is
// empty: a pad is known by its branch alone.
std::string pad(std::string_view name, int receiving) {
    return fmt::format(R"(<DrumBranch><Name><EffectiveName Value="{}"/></Name><BranchInfo>)"
                       R"(<ReceivingNote Value="{}"/></BranchInfo><DeviceChain><MidiToAudioDeviceChain><Devices/>)"
                       R"(</MidiToAudioDeviceChain></DeviceChain></DrumBranch>)",
                       name, receiving);
}

TEST(DrumRackGroup, AGroupHoldingADrumRackTrackStaysAGroupOfThatTrack) {
    const Scratch home;
    // HOME points into the scratch folder, so what is looked up through it does not depend on the
    // account running the test. Declared after the folder, the variable is destroyed first.
    const ScopedVariable homeVariable("HOME", home.path().string());
    TrackXml group{.element = "GroupTrack", .id = "1", .name = "Kit"};
    // The group number repeats the Id of the group track above, which is what puts this track
    // inside it.
    TrackXml drums{.id = "2", .name = "Drums", .group = "1"};
    // A fader at 0.316227766, about -10 dB, is far from unity, so a mixer reset on the way would
    // show. The check below compares text: the digits must come back as they went in.
    drums.mixer = param("Volume", "0.316227766") + param("Pan", "0") + param("Speaker", "true");
    drums.devices =
        "<DrumGroupDevice><Branches>" + pad("Kick", 92) + pad("Snare", 90) + "</Branches></DrumGroupDevice>";
    SetXml set;
    set.tracks = {group, drums};
    const Path source = home.write("Kit.als", asBytes(set.xml()));

    Converter::convert(source, home / "out/Kit.als");
    const XmlDocument written = XmlDocument::parse(Gzip::decompress(readFile(home / "out/Kit.als"), int64_t{1} << 30));
    const XmlElement tracks = written.root().child("LiveSet/Tracks");
    const XmlElement kit = tracks.child("GroupTrack");
    ASSERT_TRUE(kit);
    EXPECT_EQ(kit.value("Name/EffectiveName"), "Kit");
    const XmlElement track = tracks.child("MidiTrack");
    ASSERT_TRUE(track);
    EXPECT_EQ(track.value("Name/EffectiveName"), "Drums");
    // Compares with the Id the group has in the written set, not with the 1 of the source, so the
    // writer is free to number tracks anew.
    EXPECT_EQ(track.value("TrackGroupId"), kit.attr("Id"));
    EXPECT_EQ(track.value("DeviceChain/Mixer/Volume/Manual"), "0.316227766");
    const XmlElement rack = track.child("DeviceChain/DeviceChain/Devices/DrumGroupDevice");
    ASSERT_TRUE(rack);
    EXPECT_THAT(rack.child("Branches").kids(), SizeIs(2));
    // A first pad that held a Drum Rack again would pass the count above, so this looks inside it;
    // its device list was empty in the source.
    EXPECT_FALSE(rack.child("Branches/DrumBranch/DeviceChain/MidiToAudioDeviceChain/Devices/DrumGroupDevice"));
}

TEST(DrumRackGroup, ADrumRackInAnInstrumentRackWithOneChainIsTheTracksDrumRack) {
    const Scratch home;
    const ScopedVariable homeVariable("HOME", home.path().string());
    TrackXml kit{.name = "Kit"};
    // The outer rack's one chain holds the Drum Rack and a Reverb: both must move up to the track,
    // in this order.
    kit.devices = "<InstrumentGroupDevice><Branches><InstrumentBranch><DeviceChain><MidiToAudioDeviceChain><Devices>"
                  "<DrumGroupDevice><Branches>" +
                  pad("Kick", 92) + pad("Snare", 90) +
                  "</Branches></DrumGroupDevice><Reverb/></Devices></MidiToAudioDeviceChain></DeviceChain>"
                  "</InstrumentBranch></Branches></InstrumentGroupDevice>";
    SetXml set;
    set.tracks = {kit};
    const Path source = home.write("Kit.als", asBytes(set.xml()));

    const ConversionResult result = Converter::convert(source, home / "out/Kit.als");
    // The pads hold no devices, so the Drum Rack itself has to count as the track's instrument for
    // this warning to stay away.
    EXPECT_THAT(result.warnings, Not(Contains(HasSubstr("MIDI tracks have no instrument"))));
    const XmlDocument written = XmlDocument::parse(Gzip::decompress(readFile(home / "out/Kit.als"), int64_t{1} << 30));
    const XmlElement devices = written.root().child("LiveSet/Tracks/MidiTrack/DeviceChain/DeviceChain/Devices");
    // Exactly two devices mean that the outer rack is gone. The assertion also keeps the indexing
    // below within bounds.
    ASSERT_THAT(devices.kids(), SizeIs(2));
    EXPECT_EQ(devices.kids()[0].name(), "DrumGroupDevice");
    EXPECT_THAT(devices.kids()[0].child("Branches").kids(), SizeIs(2));
    EXPECT_EQ(devices.kids()[1].name(), "Reverb");
}

// A Drum Rack without pads plays nothing: its track stays a MIDI track with its clips, and becomes no group of no
// tracks, which Live's own sets never hold.
TEST(DrumRackGroup, AnEmptyDrumRacksTrackStaysAMidiTrack) {
    const Scratch home;
    const ScopedVariable homeVariable("HOME", home.path().string());
    TrackXml drums{.id = "1", .name = "Drums"};
    drums.devices = "<DrumGroupDevice><Branches/></DrumGroupDevice>";
    // One note in a clip from 0 to 4 gives the track something to lose; the count of one at the
    // end shows that it came along.
    drums.sequencer = arrangement(
        midiClip(loop(0, 4, 0, false), midiNote(0, 1), R"(<CurrentStart Value="0"/><CurrentEnd Value="4"/>)"));
    SetXml set;
    set.tracks = {drums};
    const Path source = home.write("Empty kit.als", asBytes(set.xml()));

    Converter::convert(source, home / "out/Empty kit.als");
    const XmlDocument written =
        XmlDocument::parse(Gzip::decompress(readFile(home / "out/Empty kit.als"), int64_t{1} << 30));
    const XmlElement tracks = written.root().child("LiveSet/Tracks");
    EXPECT_FALSE(tracks.child("GroupTrack"));
    const XmlElement track = tracks.child("MidiTrack");
    ASSERT_TRUE(track);
    EXPECT_EQ(track.value("Name/EffectiveName"), "Drums");
    EXPECT_THAT(track.descendants("MidiNoteEvent"), SizeIs(1));
}

}  // namespace
}  // namespace trell

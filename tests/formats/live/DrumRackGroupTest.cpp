// A Drum Rack track inside a Live group stays the track it was: the group is a group of tracks, not a drum machine.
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

std::string pad(std::string_view name, int receiving) {
    return fmt::format(R"(<DrumBranch><Name><EffectiveName Value="{}"/></Name><BranchInfo>)"
                       R"(<ReceivingNote Value="{}"/></BranchInfo><DeviceChain><MidiToAudioDeviceChain><Devices/>)"
                       R"(</MidiToAudioDeviceChain></DeviceChain></DrumBranch>)",
                       name, receiving);
}

TEST(DrumRackGroup, AGroupHoldingADrumRackTrackStaysAGroupOfThatTrack) {
    const Scratch home;
    const ScopedVariable homeVariable("HOME", home.path().string());
    TrackXml group{.element = "GroupTrack", .id = "1", .name = "Kit"};
    TrackXml drums{.id = "2", .name = "Drums", .group = "1"};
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
    EXPECT_EQ(track.value("TrackGroupId"), kit.attr("Id"));
    EXPECT_EQ(track.value("DeviceChain/Mixer/Volume/Manual"), "0.316227766");
    const XmlElement rack = track.child("DeviceChain/DeviceChain/Devices/DrumGroupDevice");
    ASSERT_TRUE(rack);
    EXPECT_THAT(rack.child("Branches").kids(), SizeIs(2));
    EXPECT_FALSE(rack.child("Branches/DrumBranch/DeviceChain/MidiToAudioDeviceChain/Devices/DrumGroupDevice"));
}

}  // namespace
}  // namespace trell

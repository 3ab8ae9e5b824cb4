#include "formats/dawproject/write/DAWprojectWriter.h"
#include "pipeline/Converter.h"
#include "platform/Output.h"
#include "support/Songs.h"
#include "support/Testing.h"

namespace trell {
namespace {

// A DAWproject file with three filled launcher slots, and with one clip on the arrangement when asked.
Path launcherSong(const Scratch& folder, const char* name, bool withArrangement) {
    Project song;
    const TrackPtr track = addTrack(song, "Keys");
    if (withArrangement) addMidiClip(*track, 0, 4, {{0, 1, 60}});
    song.scenes = {{"Verse"}, {"Chorus"}, {"Bridge"}};
    for (int scene = 0; scene < 3; ++scene) {
        auto clip = std::make_shared<MidiClip>(0, 2);
        clip->notes = {{0, 1, 62 + scene}};
        track->slots.emplace(scene, Clip(clip));
    }
    const WorkFolder work;
    const Path path = folder / name;
    DAWprojectWriter::write(song, path, work.path(), {});
    return path;
}

TEST(Converter, NotesTheLauncherClipsThatATargetCannotHold) {
    const Scratch folder;
    const Path mixed = launcherSong(folder, "mixed.dawproject", true);
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"out.mid", {"3 clip-launcher clips (the arrangement is used; MIDI file has no clip launcher)"}},
        {"out.reason", {"3 clip-launcher clips (the arrangement is used; Reason song has no clip launcher)"}},
        {"out.als", {}},
        {"out.dawproject", {}},
    };
    for (const auto& [output, expected] : cases) {
        const ConversionResult result = Converter::convert(mixed, folder / output);
        const auto notes = std::ranges::count_if(
            result.notCarried, [](const std::string& item) { return item.find("clip-launcher") != std::string::npos; });
        EXPECT_EQ(notes, std::ssize(expected)) << output;
        for (const std::string& note : expected) EXPECT_THAT(result.notCarried, Contains(note)) << output;
    }

    // Without an arrangement the scenes are played onto the timeline instead, and nothing is lost.
    const ConversionResult laidOut =
        Converter::convert(launcherSong(folder, "scenes.dawproject", false), folder / "scenes.mid");
    EXPECT_THAT(laidOut.notCarried, Not(Contains(HasSubstr("clip-launcher"))));
    EXPECT_EQ(laidOut.stats.at("midi_clips"), 3);
    EXPECT_THAT(laidOut.warnings, Contains("Session view laid out on the timeline: 3 scenes, 12 beats"));
}

}  // namespace
}  // namespace trell

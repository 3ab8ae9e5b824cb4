#include "base/Text.h"
#include "formats/midi/MIDIFile.h"
#include "platform/FileSystem.h"
#include "support/LogicProjects.h"
#include "support/Program.h"
#include "support/Testing.h"

namespace trell {
namespace {

using namespace LogicFixture;

// One instrument track with a two-note region, and an audio track whose file is missing.
Bytes songData() {
    Bytes notes = note(0, 60, 100, 480);
    const Bytes second = note(480, 64, 90, 480);
    notes.insert(notes.end(), second.begin(), second.end());
    Bytes placements = placement({.row = 1, .tick = 0, .content = 5});
    const Bytes audio = placement({.marker = 0x24, .row = 2, .tick = 0, .content = 0});
    placements.insert(placements.end(), audio.begin(), audio.end());
    return projectData({
        strip({.kind = 0x43, .key = 0}),
        strip({.kind = 0x40, .key = 1}),
        object({.number = 10, .name = "Keys", .stripRef = 1}),
        object({.number = 11, .name = "Drums", .stripRef = 2}),
        row(0, 10),
        row(1, 11),
        sequence(5, "Riff", 3840),
        events(5, notes),
        events(1, placements),
        audioFile(0, u"loop.wav"),
        audioRegion(0, 0, 0, 44100, "Loop"),
    });
}

TEST(LogicToMidi, ReportsAMissingAudioFileAndCarriesTheRest) {
    const Scratch folder;
    const Path input = writePackage(folder / "Song.logicx", {songData()});
    const ProgramResult result = runTrell({input, folder / "out.mid", "--todo", folder / "todo.txt"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(std::ranges::count(split(result.err + result.out, '\n'),
                                 std::string("  warning: audio file not found: loop.wav")),
              1);
    EXPECT_THAT(readText(folder / "todo.txt"), HasSubstr("loop.wav"));
    const Project song = MIDIFile::read(folder / "out.mid");
    ASSERT_THAT(song.tracks, SizeIs(1));
    EXPECT_THAT(song.tracks[0]->midiClips.at(0)->notes, SizeIs(2));
}

TEST(LogicToMidi, FailsOnACutProjectDataAndWritesNothing) {
    const Scratch folder;
    Bytes data = songData();
    data.resize(data.size() - 40);
    put32(data, 16, static_cast<uint32_t>(data.size() - 24));
    const Path input = writePackage(folder / "Song.logicx", {data});
    const ProgramResult result = runTrell({input, folder / "out.mid"});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_THAT(result.err, HasSubstr("ProjectData record overruns file"));
    EXPECT_FALSE(pathExists(folder / "out.mid"));
}

}  // namespace
}  // namespace trell

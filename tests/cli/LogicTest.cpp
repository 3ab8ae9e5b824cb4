/*
 * Runs the built program on songs going from and to Logic, and checks its exit code, its messages
 * and what it leaves on the disk. The songs from Logic are put together record by record as
 * ProjectData bytes and wrapped in a package. Those to Logic start as a Project in memory, which
 * is stored as a DAWproject file for the program to read. Where a conversion succeeds, the result
 * is read back with the library's own readers and compared as a Project.
 */
#include "base/Text.h"
#include "formats/dawproject/write/DAWprojectWriter.h"
#include "formats/logic/read/LogicReader.h"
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
    // Two notes end to end, at ticks 0 and 480, each 480 long. The reading test counts on there
    // being two.
    Bytes notes = note(0, 60, 100, 480);
    const Bytes second = note(480, 64, 90, 480);
    notes.insert(notes.end(), second.begin(), second.end());
    Bytes placements = placement({.row = 1, .tick = 0, .content = 5});
    const Bytes audio = placement({.marker = 0x24, .row = 2, .tick = 0, .content = 0});
    placements.insert(placements.end(), audio.begin(), audio.end());
    // Records refer to each other by number. The 5 is shared by the first placement's content, the
    // sequence "Riff" and the events that hold its notes; 10 and 11 tie the named objects to their
    // rows. A number changed in one place has to change in the others.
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
    // Whole lines are counted over both streams together, so a warning printed twice, or once on
    // each stream, fails the test.
    EXPECT_EQ(std::ranges::count(split(result.err + result.out, '\n'),
                                 std::string("  warning: audio file not found: loop.wav")),
              1);
    EXPECT_THAT(readText(folder / "todo.txt"), HasSubstr("loop.wav"));
    const Project song = MIDIFile::read(folder / "out.mid");
    // Only the instrument track is left: the audio track has nothing that a MIDI file could hold.
    ASSERT_THAT(song.tracks, SizeIs(1));
    EXPECT_THAT(song.tracks[0]->midiClips.at(0)->notes, SizeIs(2));
}

TEST(LogicToMidi, FailsOnACutProjectDataAndWritesNothing) {
    const Scratch folder;
    Bytes data = songData();
    data.resize(data.size() - 40);
    // The length stored at offset 16 leaves out the first 24 bytes, so it is set to match the cut:
    // data cut to 960 bytes stores 936. With the length in agreement, the error has to come from a
    // record that runs past the end.
    put32(data, 16, static_cast<uint32_t>(data.size() - 24));
    const Path input = writePackage(folder / "Song.logicx", {data});
    const ProgramResult result = runTrell({input, folder / "out.mid"});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_THAT(result.err, HasSubstr("ProjectData record overruns file"));
    EXPECT_FALSE(pathExists(folder / "out.mid"));
}

// The option reaches the writer: the drum machine's notes go to its pads.
TEST(ToLogic, DrumTracksGiveEachPadItsNotes) {
    const Scratch folder;
    Project song;
    auto drums = std::make_shared<Track>("Drums", TrackKind::group);
    drums->stack = StackKind::summing;
    for (const auto& [name, key] : {std::pair("Kick", 36), std::pair("Snare", 38)}) {
        auto pad = std::make_shared<Track>(name, TrackKind::instrument);
        // The keys 36 and 38 are those of the two notes in the group's clip below; they are what
        // links a note to its pad.
        pad->drumPad = DrumPad{.note = key};
        drums->children.push_back(pad);
    }
    drums->midiClips.push_back(std::make_shared<MidiClip>(0, 4, "Beat"));
    drums->midiClips[0]->notes = {{0, 0.5, 36, 100}, {1, 0.5, 38, 100}};
    song.tracks = {drums};
    DAWprojectWriter::write(song, folder / "in.dawproject", folder.path(), {});
    for (const bool split : {false, true}) {
        const Path output = folder / (split ? "split.logicx" : "kept.logicx");
        std::vector<std::string> arguments{folder / "in.dawproject", output};
        if (split) arguments.emplace_back("--logic-drum-tracks");
        const ProgramResult result = runTrell(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const Project back = LogicReader::read(output);
        ASSERT_THAT(back.tracks, SizeIs(1));
        ASSERT_THAT(back.tracks[0]->children, SizeIs(2));
        // Without the option the clip stays on the group and the pad has none. With it the group's
        // clip is gone and the first pad, Kick, has one of its own.
        EXPECT_EQ(back.tracks[0]->midiClips.empty(), split) << split;
        EXPECT_EQ(back.tracks[0]->children[0]->midiClips.empty(), !split) << split;
    }
}

// Each new track takes the next number for a channel object: a song of more tracks than the numbers left is refused
// before anything is written, with the limit that it passes.
TEST(ToLogic, RefusesMoreTracksThanAProjectCanNumber) {
    const Scratch folder;
    Project song;
    for (int i = 0; i < 20'001; ++i) song.tracks.push_back(std::make_shared<Track>("T", TrackKind::instrument));
    DAWprojectWriter::write(song, folder / "in.dawproject", folder.path(), {});
    const ProgramResult result = runTrell({folder / "in.dawproject", folder / "out.logicx"});
    EXPECT_EQ(result.exitCode, 2);
    // Compared whole, so the refusal has to be the only thing on standard error.
    EXPECT_EQ(result.err, "refused: too many tracks for one Logic project (the limit is 16361)\n");
    EXPECT_FALSE(pathExists(folder / "out.logicx"));
}

}  // namespace
}  // namespace trell

#include <fmt/core.h>

#include <algorithm>
#include <filesystem>

#include "formats/midi/MIDIFile.h"
#include "platform/FileSystem.h"
#include "support/Program.h"
#include "support/TrackerChecks.h"

namespace trell {
namespace {

Project throughMidi(const LineTexts& lines) {
    const Scratch folder;
    const ProgramResult result =
        runTrell({writeRenoiseSong(trackerSong(lines), folder / "in.xrns"), folder / "out.mid"});
    // Only an EXPECT can be used in a function that returns a value, as ASSERT returns without
    // one.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return MIDIFile::read(folder / "out.mid");
}

TEST(RenoiseToMidi, PutsDelaysAndTempoChangesOnTheirTicks) {
    const Project song = throughMidi({{0, "C-4 00 .. .. 80"}, {4, "D-4 | 0Q03 ZT64"}, {8, "OFF"}});
    // The delay 80 is hexadecimal, 128 of 256 parts of a line: half of 0.25 beats gives 0.125. Q03
    // holds the second note back 3 of the line's 12 ticks, to 1.0625, where the first note ends.
    // ZT64 is 100 in decimal, the tempo from beat 1.
    EXPECT_EQ(notesText(*song.tracks.at(0)), "60 0.125-1.062 v127, 62 1.062-2 v127");
    EXPECT_THAT(song.tempo, ElementsAre(TempoPoint{0, 120}, TempoPoint{1, 100}));
}

TEST(RenoiseToMidi, HoldsAnArpeggioAsAChord) {
    // The digits 3 and 7 are semitones above key 60, hence 63 and 67.
    EXPECT_EQ(notesText(*throughMidi({{0, "C-4 00 | 0A37"}, {1, "OFF"}}).tracks.at(0)),
              "60 0-0.25 v127, 63 0-0.25 v127, 67 0-0.25 v127");
}

TEST(RenoiseToMidi, WritesASlideAsABendWithItsRange) {
    const Scratch folder;
    const Path input = writeRenoiseSong(trackerSong({{0, "C-4 00"}, {1, "| 0D50"}}), folder / "in.xrns");
    ASSERT_EQ(runTrell({input, folder / "out.mid"}).exitCode, 0);
    const std::string events = runProgram({"midicsv", folder / "out.mid"}).out;
    // 0D50 slides down by hexadecimal 50, or 80 sixteenths of a semitone: 5 semitones.
    EXPECT_THAT(events, HasSubstr("Control_c, 0, 6, 5\n"));  // the range, in semitones
    EXPECT_THAT(events, HasSubstr("Pitch_bend_c, 0, 0\n"));  // all the way down
}

TEST(RenoiseToMidi, FailsOnAPatternOfEndlessLines) {
    const Scratch folder;
    const Path input = writeRenoiseArchive(folder / "in.xrns", R"(<RenoiseSong>
<PatternPool><Patterns><Pattern><NumberOfLines>9e17</NumberOfLines></Pattern></Patterns></PatternPool>
<PatternSequence><SequenceEntries><SequenceEntry/></SequenceEntries></PatternSequence></RenoiseSong>)");
    const ProgramResult result = runTrell({input, folder / "out.mid"});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_THAT(result.err, HasSubstr("too many lines"));
    EXPECT_FALSE(pathExists(folder / "out.mid"));
}

// Each run writes a patch for each sampler beside its song, and the patch's samples into the song's sample folder:
// six runs into one folder at once take six names for each, also where their songs' names make one sample folder.
TEST(RenoiseToReason, RunsSideBySideInOneFolderEachWriteTheirPatchesAndSamples) {
    const Scratch folder;
    const Path song = writeRenoiseSong(trackerSong({{0, "C-4 00 40"}}), folder / "in.xrns");
    const std::string_view marks = "!#$%&+";  // each a "_" in a file name
    // A clash over a name depends on timing, so the race is run ten times, each in a fresh folder.
    for (int round = 0; round < 10; ++round) {
        const Path out = folder / fmt::format("round {}", round);
        std::filesystem::create_directory(out);
        std::vector<std::unique_ptr<RunningProgram>> runs;
        for (const char mark : marks) {
            const Path output = out / fmt::format("song {}.reason", mark);
            runs.push_back(std::make_unique<RunningProgram>(std::vector<std::string>{trellProgram(), song, output}));
        }
        // Waiting starts only after all six runs have been started; waiting inside the first loop
        // would run them one after another.
        for (const auto& run : runs) {
            const ProgramResult result = run->wait();
            EXPECT_EQ(result.exitCode, 0) << result.err;
        }
        const auto patches =
            std::ranges::count_if(listFolder(out), [](const Path& file) { return file.extension() == ".sxt"; });
        // Two runs that took the same name would leave fewer files than there are marks.
        EXPECT_EQ(patches, std::ssize(marks)) << "round " << round;
        const auto samples =
            std::ranges::count_if(std::filesystem::recursive_directory_iterator(out / "song _ Samples"),
                                  [](const auto& entry) { return entry.is_regular_file(); });
        EXPECT_EQ(samples, std::ssize(marks)) << "round " << round;
    }
}

}  // namespace
}  // namespace trell

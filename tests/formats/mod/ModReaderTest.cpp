/*
 * Builds small tracker modules in memory and checks them at successive stages: recognising the
 * format, parsing raw cells and samples, playing them into timed notes, and converting them to a
 * Project. The early stages run directly on bytes, while conversion goes through a temporary file.
 * Cells handed to protrackerModule are row, channel, period, sample, effect and parameter. Pitch
 * analysis is checked separately on generated waveforms.
 */
#include <cmath>
#include <numbers>

#include "formats/mod/ModFile.h"
#include "formats/mod/ModPlayer.h"
#include "formats/mod/ModReader.h"
#include "formats/mod/ModTune.h"
#include "platform/FileSystem.h"
#include "support/ModuleFiles.h"
#include "support/Program.h"
#include "support/TrackerChecks.h"

namespace trell {
namespace {

constexpr int c4 = 428;  // the period of key 60

// The name matters as well as the bytes, because a module of 15 samples has no tag and is
// recognised partly by its file name.
Project readMod(const Bytes& bytes, const std::string& name = "tune.mod") {
    const Scratch folder;
    return ModReader::read(folder.write(name, bytes), folder.path());
}

std::vector<int> sine(double period, int count) {
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(clampToInteger<int>(std::round(100 * std::sin(2 * std::numbers::pi * i / period))));
    return values;
}

TEST(ModFile, KnowsTheChannelTags) {
    // Zero means the tag is refused. A two-digit count may not start with 0 or reach 33, and a
    // near miss such as a space for the last dot does not count.
    const std::pair<const char*, int> cases[] = {{"M.K.", 4}, {"FLT8", 8}, {"28CH", 28}, {"08CH", 0},   {"33CH", 0},
                                                 {"6CHN", 6}, {"TDZ3", 3}, {"M.K ", 0},  {"\xC1.K.", 0}};
    for (const auto& [tag, channels] : cases) EXPECT_EQ(ModReader::channelsOf(asBytes(tag)), channels) << tag;
}

TEST(ModFile, SniffsByTagOrByNameAndSamples) {
    const Bytes tagged = protrackerModule({});
    EXPECT_TRUE(ModReader::sniff(tagged, "anything"));
    // An untagged header takes 600 bytes: 20 of title, 15 sample records of 30, the length and
    // tempo bytes, and 128 orders. One pattern of 64 rows, 4 channels and 4 bytes a cell adds
    // 1024. The song length is at 20 + 450 = 470.
    Bytes old(600 + 1024, 0);
    old[470] = 1;
    EXPECT_TRUE(ModReader::sniff(old, "SONG.MOD"));
    EXPECT_TRUE(ModReader::sniff(old, "mod.song"));
    EXPECT_FALSE(ModReader::sniff(old, "song.bin"));
    old[20 + 24] = 1;  // a finetune byte, which Soundtracker never wrote
    EXPECT_FALSE(ModReader::sniff(old, "song.mod"));
}

TEST(ModFile, ReadsHeadersPatternsAndSamples) {
    const ModReader::Module module = ModReader::parse(protrackerModule({{0, 1, c4, 1, 0xC, 0x20}}), "x.mod");
    EXPECT_EQ(module.title, "Tune");
    EXPECT_EQ(module.channels, 4);
    EXPECT_THAT(module.orders, ElementsAre(0));
    ASSERT_THAT(module.patterns, SizeIs(1));
    const ModReader::ModCell& cell = module.patterns[0][0][1];
    EXPECT_EQ(std::tuple(cell.per, cell.smp, cell.fx, cell.par), std::tuple(c4, 1, 0xC, 0x20));
    EXPECT_EQ(module.samples[0].length, 1000);
    EXPECT_EQ(module.samples[0].loopLen, 1000);
    EXPECT_THAT(module.samples[0].data, SizeIs(1000));
    EXPECT_EQ(errorOf([] { ModReader::parse(Bytes(1084, 0), "x.bin"); }), "not a ProTracker module (no known tag)");
}

// In a module of 15 samples the byte after the song length is its tempo; in one of 31, its restart position.
TEST(ModReader, StartsASoundtrackerModuleAtTheTempoItStates) {
    // The first two tempos equal 2.5 * 709379 / (122 * (240 - byte)): for 0x60 the divisor is 122
    // * 144, giving 100.9476. By that formula 0x78 would give about 121.1, yet it must yield 125,
    // as must 0 and 0xF8, which lies beyond 240.
    const std::pair<int, double> cases[] = {{0x60, 100.9476}, {0xB4, 242.2742}, {0x78, 125}, {0, 125}, {0xF8, 125}};
    for (const auto& [byte, bpm] : cases) {
        Bytes old(600 + 1024, 0);
        old[470] = 1;
        old[471] = static_cast<uint8_t>(byte);
        const Project song = readMod(old, "old.mod");
        ASSERT_THAT(song.tempo, SizeIs(1)) << byte;
        EXPECT_NEAR(song.tempo[0].bpm, bpm, 1e-4) << byte;
    }
    Bytes tagged = protrackerModule({{0, 0, c4, 1}});
    // With 31 sample records the same byte sits at 20 + 930 + 1 = 951 and must leave the tempo
    // alone.
    tagged[951] = 0x60;
    EXPECT_THAT(readMod(tagged).tempo, ElementsAre(TempoPoint{0, 125}));
}

TEST(ModReader, NamesTheOrdersBehindAJumpBack) {
    // The jump on the last row returns to order 0, so orders 1 and 2 never play. Each repeats the
    // one-note pattern, hence 2 notes.
    const Project song = readMod(protrackerModule({{0, 0, c4, 1}, {63, 1, 0, 0, 0xB, 0}}, 3));
    EXPECT_THAT(song.warnings, Contains(StartsWith("order positions 1-2 (2 notes) never reached")));
    EXPECT_THAT(readMod(protrackerModule({{0, 0, c4, 1}}, 3)).warnings, Not(Contains(HasSubstr("never reached"))));
}

TEST(ModReader, ConvertsAModuleCutShortWithItsToDo) {
    Bytes bytes = protrackerModule({{0, 0, c4, 1}});
    // Losing 40 bytes of the pattern removes 10 cells of 4 bytes, and the 1000 sample bytes after
    // it are gone entirely.
    bytes.resize(1084 + 1024 - 40);
    const Scratch folder;
    const ProgramResult result =
        runTrell({folder.write("cut.mod", bytes), folder / "out.mid", "--todo", folder / "t.txt"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(readText(folder / "t.txt"),
                HasSubstr("the file ends early: 10 pattern cells and 1000 bytes of sample data are missing (silent)"));
}

TEST(ModReader, PlaysNotesWithTheirEffects) {
    const Project song = readMod(protrackerModule({
        {0, 0, c4, 1},
        {4, 0, c4 / 2, 1, 0xE, 0xD2},  // delayed by 2 of the 3 ticks, an octave up
        {8, 0, 0, 0, 0xE, 0xC0},       // cut at once
        {0, 1, c4, 1, 0xF, 0x03},      // speed 3 from the first row: 8 rows to a beat
        {9, 1, 0, 0, 0xF, 0x00},       // the song stops here
    }));
    EXPECT_EQ(song.sourceApp, "ProTracker module (M.K., 4 channels)");
    EXPECT_THAT(song.tempo, ElementsAre(TempoPoint{0, 125}));
    ASSERT_THAT(song.tracks, Not(IsEmpty()));
    // The square wave sounds 8 semitones above the key that the period names, so the keys follow it.
    EXPECT_EQ(notesText(*song.tracks[0]), "68 0-0.5833 v127, 80 0.5833-1 v127");
    EXPECT_THAT(song.warnings, Contains("the song stops at order position 0, row 9 (F00)"));
    EXPECT_EQ(song.ext.at("mod")["lines_per_beat"].intValue(), 8);
}

// The Amiga's timer takes the new tempo while the row's first tick plays: the tempo changes from the second tick.
TEST(ModReader, ChangesTempoFromTheRowsSecondTick) {
    const Project song = readMod(protrackerModule({{0, 0, c4, 1}, {4, 0, 0, 0, 0xF, 150}, {8, 1, 0, 0, 0xF, 0x03}}));
    // At the initial 6 ticks a row and 4 rows a beat, a tick is 1/24 beat. Speed 3 on row 8 halves
    // the row length from its first tick; as the beat stays 4 rows, 150 becomes 300.
    EXPECT_THAT(song.tempo, ElementsAre(TempoPoint{0, 125}, TempoPoint{1 + 1.0 / 24, 150}, TempoPoint{2, 300}));
}

TEST(ModPlayer, KeepsSlidesWithinTheirPeriods) {
    EXPECT_EQ(ModReader::periodKey(c4), 60);
    EXPECT_EQ(ModReader::periodKey(c4 / 2), 72);
    ModReader::Module module = ModReader::parse(protrackerModule({{0, 0, c4, 1}}), "x.mod");
    for (int row = 1; row < 64; ++row) module.patterns[0][row][0] = {0, 0, 1, 0xFF};  // slide up hard
    Tracker::Record rec;
    ModReader::Extra extra;
    const ModReader::Playback playback = ModReader::play(module, rec, extra);
    ASSERT_THAT(playback.notes, SizeIs(1));
    // The slides must stop at period 113 however long they go on, about 23.06 semitones above the
    // start, and must bend the one note instead of starting others.
    EXPECT_NEAR(playback.notes[0].bends.back().value, 12 * std::log2(428.0 / 113), 1e-9);
}

TEST(ModTune, FindsThePitchOfAPlayedSample) {
    // The second and third entries hold the same wave, so only the name and the final flag can set
    // their results apart. The constant wave has no period to find.
    const std::vector<ModTune::Entry> entries = {{"lead", 0, sine(97, 4000), true},
                                                 {"C minor", 0, sine(100, 4000), true},
                                                 {"idle", 0, sine(100, 4000), false},
                                                 {"hiss", 0, std::vector<int>(4000, 5), true}};
    const std::vector<ModTune::Analysis> analyses = ModTune::analyse(entries);
    EXPECT_EQ(analyses[0].kind, "pitched");
    EXPECT_NEAR(analyses[0].L, 97, 0.2);
    EXPECT_LT(analyses[0].dip, 0.08);
    EXPECT_EQ(analyses[1].kind, "chord");
    EXPECT_EQ(analyses[2].kind, "none");
    EXPECT_EQ(analyses[3].kind, "none");
    const ModTune::Plan plan = ModTune::plan(entries, {{0, {60, 60}}});
    EXPECT_FALSE(plan.rate);  // one pitched sample says nothing of the song
    ASSERT_TRUE(plan.retunes.contains(0));
    EXPECT_EQ(plan.retunes.at(0).why, "own");
    EXPECT_NEAR(plan.retunes.at(0).cents, -analyses[0].h, 1e-9);
    // Cents are hundredths of a semitone, so they are divided by 100 and added before rounding to
    // a whole key; the shift is counted from key 60.
    EXPECT_EQ(plan.retunes.at(0).shift, std::lround(analyses[0].m + plan.retunes.at(0).cents / 100) - 60);
}

}  // namespace
}  // namespace trell

/*
 * Checks the readers of the three module formats on whole files held as bytes. The sound files
 * come from helpers, and tests of damage change single bytes at fixed places in them. Some tests
 * run the converter as a program and read its MIDI output back, while others call
 * TrackerSong::read or one reader's own functions for sample compression and effect commands.
 * Where a read is given a work folder, samples are written there; an empty path means that none
 * are.
 */
#include "base/ByteWriter.h"
#include "formats/midi/MIDIFile.h"
#include "formats/module/ITReader.h"
#include "formats/module/ModuleReader.h"
#include "formats/module/S3MReader.h"
#include "formats/module/Sniff.h"
#include "formats/module/XMReader.h"
#include "platform/FileSystem.h"
#include "support/ModuleFiles.h"
#include "support/Program.h"
#include "support/TrackerChecks.h"
#include "tracker/building/SamplePcm.h"

namespace trell {
namespace {

// Codes of any width, least significant bit first, as one block of a compressed sample.
class BlockWriter {
public:
    // Appends the low bits of a value and returns the writer, so that codes can be chained. Codes
    // cross byte borders: code(1, 9) fills the first byte with 01 and puts its ninth bit, a 0, in
    // bit 0 of the second, and the next code starts at bit 1. Bits of the value above the width
    // are dropped.
    BlockWriter& code(int value, int width) {
        for (int bit = 0; bit < width; ++bit) {
            // A new byte is due when the last one is full, and also for the very first bit;
            // without it back() would be called on an empty vector.
            if (bits_ % 8 == 0) bytes_.push_back(0);
            bytes_.back() |= static_cast<uint8_t>((value >> bit & 1) << (bits_ % 8));
            ++bits_;
        }
        return *this;
    }
    // A block opens with the count of its bytes in 16 bits, so it can hold no more than 65535. The
    // writer itself is left as it was, and a test may take the same block twice.
    Bytes block() const {
        ByteWriter out;
        out.put<uint16_t>(static_cast<uint16_t>(bytes_.size())).putBytes(bytes_);
        return out.take();
    }

private:
    Bytes bytes_;
    // Counts bits and not bytes; its remainder by 8 is the place of the next bit in the last byte.
    int bits_ = 0;
};

// Decodes from the start of the data. In each test the frames asked for are the upper bound, and
// fewer come back when the data runs out.
std::vector<int> decompressed(const Bytes& data, int64_t frames, bool wide, bool doubleDelta) {
    const TrackerSong::Buf buf(data, "Impulse Tracker module");
    return ITReader::decompress(buf, 0, frames, wide, doubleDelta).frames;
}

TEST(ModuleReader, ReadsTheSameNoteFromEveryFormatByItsContent) {
    // Each file bears the ending of another format, so the test fails if the reader goes by the
    // name.
    const std::pair<Bytes, const char*> cases[] = {
        {oneNoteXM(), "song.it"}, {oneNoteS3M(), "song.xm"}, {oneNoteIT(), "song.s3m"}};
    for (const auto& [bytes, name] : cases) {
        const Scratch folder;
        const ProgramResult result = runTrell({folder.write(name, bytes), folder / "out.mid"});
        ASSERT_EQ(result.exitCode, 0) << name << result.err;
        const Project song = MIDIFile::read(folder / "out.mid");
        ASSERT_THAT(song.tracks, SizeIs(1)) << name;
        // One pattern of 64 rows at a quarter of a beat is 16 beats. The rest of the text, with
        // the exact velocity, may differ between the formats and is cut off.
        EXPECT_EQ(notesText(*song.tracks[0]).substr(0, 7), "60 0-16") << name;
        EXPECT_THAT(song.tempo, ElementsAre(TempoPoint{0, 125})) << name;
        // A second program reads the raw events, so an error shared by this project's MIDI writer
        // and reader would still show. 16 beats at 960 ticks are 15360.
        EXPECT_THAT(runProgram({"midicsv", folder / "out.mid"}).out, HasSubstr(", 15360, Note_off_c, 0, 60")) << name;
    }
}

TEST(ModuleReader, BuildsTracksSamplesAndTheExtensionRecord) {
    const Scratch folder;
    const Scratch work;
    const Project song = TrackerSong::read(folder.write("Tune.s3m", oneNoteS3M()), work.path());
    // Three fields are joined into one text, so a failure shows them side by side.
    EXPECT_EQ(song.name + " | " + rawValue(*song.sourceFormat) + " | " + song.sourceApp,
              "One Note | s3m | Scream Tracker 3 module (made with tracker version 3.20)");
    ASSERT_THAT(song.tracks, SizeIs(1));
    EXPECT_EQ(song.tracks[0]->name, "Channel 01");
    // Hex 18 is 24 of 128: (24 - 64) / 128 + 0.5 = 0.1875, left of the centre.
    EXPECT_EQ(song.tracks[0]->channel->pan, Tracker::centredPan((0x18 - 64) / 128.0 + 0.5));
    const Sampler& sampler = *song.tracks[0]->channel->plugins.at(0)->sampler;
    // The sampler's file is compared byte for byte with a WAV made from the same 1000 mono frames
    // at 8363 Hz, so header, rate and data are all covered.
    EXPECT_THAT(readFile(sampler.file),
                ElementsAreArray(Tracker::loadedPcm(8363, 1, 1000, Tracker::pcm16(squareWave())).wav));
    EXPECT_THAT(todoText(song), HasSubstr("|Scream Tracker 3 module|Scream Tracker pitch slides are Amiga periods"));
    // The record is compared as text, which fixes the order of its keys too. The two raw strings
    // are joined by the compiler.
    EXPECT_EQ(song.ext.at("s3m").json(),
              R"j({"app":"Scream Tracker 3 module (made with tracker version 3.20)","channels":1,"instruments":1,)j"
              R"j("orders":2,"patterns":1,"rows_played":64,"samples":1,"schema":"tavrin.s3m/1","title":"One Note"})j");
}

// Both trackers switch a channel off by bit 7 of its header byte: it plays silent, and its notes are kept so.
TEST(ModuleReader, KeepsTheNotesOfAChannelSwitchedOff) {
    const std::pair<Bytes, const char*> cases[] = {{oneNoteS3M(), "song.s3m"}, {oneNoteIT(), "song.it"}};
    // The pair is copied here because the table is const and the next line changes a byte. In both
    // formats byte 64 is the first channel's setting.
    for (auto [bytes, name] : cases) {
        bytes.at(64) |= 0x80;
        const Scratch folder;
        const Project song = TrackerSong::read(folder.write(name, bytes), Path());
        ASSERT_THAT(song.tracks, SizeIs(1)) << name;
        EXPECT_TRUE(song.tracks[0]->channel->mute) << name;
        EXPECT_EQ(notesText(*song.tracks[0]).substr(0, 7), "60 0-16") << name;
    }
}

TEST(ModuleReader, WritesNoSampleWithoutAWorkFolder) {
    const Scratch folder;
    const Path module = folder.write("Tune.s3m", oneNoteS3M());
    const Path before = std::filesystem::current_path();
    // With an empty work folder a sample written by mistake would land in the current folder. That
    // is moved into the scratch folder, where the listing below would show it.
    std::filesystem::current_path(folder.path());
    const Project song = TrackerSong::read(module, Path());
    // Put back before the checks, since a failing ASSERT_THAT leaves the test at once and later
    // tests would run in a folder that is gone.
    std::filesystem::current_path(before);
    EXPECT_THAT(folder.names(), ElementsAre("Tune.s3m"));
    ASSERT_THAT(song.tracks, SizeIs(1));
}

TEST(ModuleReader, SniffsTheThreeSignatures) {
    // The Scream Tracker mark stands at bytes 44 to 47, so 48 bytes are the least that can hold
    // it.
    Bytes s3m(48, ' ');
    std::ranges::copy(std::string_view("SCRM"), s3m.begin() + 44);
    // With both marks present the one at the very start wins. "SCRM" further in may be ordinary
    // data of an Impulse Tracker file.
    Bytes both = s3m;
    std::ranges::copy(std::string_view("IMPM"), both.begin());
    const std::pair<Bytes, std::optional<std::string>> cases[] = {{toBytes("IMP"), std::nullopt},
                                                                  {toBytes("Extended Module: "), "xm"},
                                                                  {s3m, "s3m"},
                                                                  {both, "it"},
                                                                  {Bytes(47, ' '), std::nullopt}};
    for (const auto& [bytes, expected] : cases) EXPECT_EQ(TrackerSong::sniff(bytes), expected);
}

// An Impulse Tracker module whose 200 compressed samples of a mebibyte of frames each share one block of data.
Bytes sharedSamplesIT() {
    // The parts follow one another without gaps: 192 bytes of header, 200 offsets of 4 bytes up to
    // 992, 200 sample headers of 80 bytes up to 16992, then the data. The fields written below
    // must add up to these sizes or the offsets point at the wrong place.
    constexpr int samples = 200;
    constexpr int tableAt = 192;
    constexpr int headersAt = tableAt + 4 * samples;
    constexpr int dataAt = headersAt + 80 * samples;
    ByteWriter out;
    out.putText("IMPM").putZeros(28).put<uint16_t>(0).put<uint16_t>(0).put<uint16_t>(samples).put<uint16_t>(0);
    out.put<uint16_t>(0x0214).put<uint16_t>(0x0214).put<uint16_t>(8).putZeros(2).putZeros(144);
    for (int i = 0; i < samples; ++i) out.put<uint32_t>(headersAt + 80 * i);
    for (int i = 0; i < samples; ++i) {
        // The flags say that there is a sample and that it is compressed; neither the 16-bit nor
        // the stereo bit is set.
        out.putText("IMPS").putZeros(14).put<uint8_t>(1 | 8).putZeros(29);
        // Each header claims 2^20 frames and gives the same data offset. At two bytes a decoded
        // frame, 200 of them come to 400 MiB, above the limit of 256 MiB, though the file is
        // small.
        out.put<uint32_t>(1 << 20).putZeros(8).put<uint32_t>(8363).putZeros(8).put<uint32_t>(dataAt).putZeros(4);
    }
    // These 2^17 zero bytes hold one bit for each of the 2^20 frames that a sample claims.
    out.putZeros(int64_t{1} << 17);
    return out.take();
}

// Each case changes as little as it can in a good file, so the message must come from the check it
// is meant for. The expected text names the format and the reason.
TEST(ModuleReader, RefusesDamagedHeaders) {
    Bytes xm103 = oneNoteXM();
    // The low byte of the version goes from 4 to 3, which makes 1.04 into 1.03.
    xm103[58] = 3;
    Bytes s3mCounts = oneNoteS3M();
    // Both bytes of the order count become 1, which makes 0x0101 = 257 orders.
    s3mCounts[32] = 1;
    s3mCounts[33] = 1;
    Bytes itSample = oneNoteIT();
    itSample[208] = 'X';
    Bytes xmPattern = oneNoteXM();
    xmPattern[336 + 7] = 2;  // packed size cuts the first cell
    Bytes xmHeaderSize = oneNoteXM();
    // The header size becomes 4294967295, so adding it to a position in 32 bits would wrap round
    // to a small number and seem to fit.
    std::fill_n(xmHeaderSize.begin() + 60, 4, uint8_t{0xff});
    const std::pair<Bytes, const char*> cases[] = {
        {toBytes("Extended Module: "), "not a valid FastTracker 2 module: truncated at byte 58"},
        {xm103, "XM version 1.03 is not read (only 1.04, FastTracker 2.08 and later)"},
        {xmPattern, "not a valid FastTracker 2 module: pattern data runs past its size"},
        {xmHeaderSize, "not a valid FastTracker 2 module: its header size runs past the end of the file"},
        {Bytes(47, 0), "not a tracker module this converter reads"},
        {s3mCounts, "not a valid Scream Tracker 3 module: order, instrument or pattern count out of range"},
        {itSample, "not a valid Impulse Tracker module: a sample header is damaged"},
        {toBytes("IMPM"), "not a valid Impulse Tracker module: truncated at byte 32"},
        {sharedSamplesIT(), "not a valid Impulse Tracker module: its samples decode to more than 256 MiB"},
    };
    for (const auto& [bytes, message] : cases) {
        const Scratch folder;
        // The ending .mod belongs to none of the three formats, so the content alone picks the
        // reader. Only the start of the message is compared.
        EXPECT_THAT(errorOf([&] { TrackerSong::read(folder.write("x.mod", bytes), folder.path()); }),
                    StartsWith(message));
    }
}

TEST(ModuleReader, FailsOnAnXMOfOnlyItsSignatureWithExitThree) {
    const Scratch folder;
    // The signature is 17 bytes long and the version is due at byte 58, hence that number in the
    // message. A failed run must also leave no output file behind.
    const ProgramResult result = runTrell({folder.write("a.xm", "Extended Module: "), folder / "out.mid"});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_THAT(result.err, HasSubstr("truncated at byte 58"));
    EXPECT_FALSE(pathExists(folder / "out.mid"));
}

// Codes start 9 bits wide, or 17 for wide samples, and some codes change the width instead of
// giving a value. 0x106 switches to 7 bits, where 0x7F is -1; 66 then switches to 8 bits, where
// 0xFF is -1. The values 1, 1, -1, -1, 0 add up to 1, 2, 1, 0, 0, and 8-bit samples are multiplied
// by 256.
TEST(ITDecompression, DecodesDifferencesAndDifferencesOfDifferences) {
    BlockWriter narrow;
    narrow.code(1, 9).code(1, 9).code(0x106, 9).code(0x7F, 7).code(66, 7).code(0xFF, 8).code(0, 8);
    EXPECT_THAT(decompressed(narrow.block(), 5, false, false), ElementsAre(256, 512, 256, 0, 0));
    // The same block summed twice: 1, 2, 1, 0, 0 adds up to 1, 3, 4, 4, 4.
    EXPECT_THAT(decompressed(narrow.block(), 5, false, true), ElementsAre(256, 768, 1024, 1024, 1024));

    BlockWriter wide;
    // 0x10000 | 3 has the top bit of 17 set and switches to 4 bits. There 4 is itself and 14 is
    // -2, so 1000 goes to 1004 and 1002.
    wide.code(1000, 17).code(0x10000 | 3, 17).code(4, 4).code(-2 & 15, 4);
    EXPECT_THAT(decompressed(wide.block(), 3, true, false), ElementsAre(1000, 1004, 1002));
    EXPECT_THAT(decompressed(wide.block(), 3, true, true), ElementsAre(1000, 2004, 3006));
}

TEST(ITDecompression, GivesAStereoSampleBothItsChannels) {
    BlockWriter left;
    left.code(1, 9).code(1, 9);
    BlockWriter right;
    // -1 is cut to 8 bits but written in 9: with the ninth bit clear it is a value, while a set
    // one would make it a change of width.
    right.code(-1 & 0xFF, 9).code(0, 9);
    ByteWriter header;
    // The flags 1 | 4 | 8 mean present, stereo and compressed. The bit for differences of
    // differences is in the second 1 | 4, after the name.
    header.putText("IMPS").putZeros(13).put<uint8_t>(64).put<uint8_t>(1 | 4 | 8).put<uint8_t>(64);
    header.putPadded("packed", 26).put<uint8_t>(1 | 4).put<uint8_t>(0);
    // The data offset is 80, the length of this header, so the blocks must come straight after it.
    // Left comes first, then right, and the decoder puts them together frame by frame.
    header.put<uint32_t>(2).putZeros(8).put<uint32_t>(8363).putZeros(8).put<uint32_t>(80).putZeros(4);
    header.putBytes(left.block()).putBytes(right.block());
    const Bytes bytes = header.take();
    const TrackerSong::Buf buf(bytes, "Impulse Tracker module");
    TrackerSong::SampleBudget budget(buf);
    const TrackerSong::Smp smp = ITReader::sample(buf, 0, budget);
    EXPECT_EQ(smp.channels, 2);
    EXPECT_EQ(smp.frames, 2);
    // Differences of differences: left 1, 1 gives 1, 3; right -1, 0 gives -1, -2.
    EXPECT_EQ(smp.pcm, Tracker::pcm16(std::vector{256, -256, 768, -512}));
}

// A short or empty block is no error: the frames decoded so far are given back. Two codes of 9
// bits take 3 bytes, and the 6 bits left over are too few for a third, so asking for 40000 frames
// gives two.
TEST(ITDecompression, StopsAtShortOrEmptyBlocksWithWhatItHas) {
    BlockWriter block;
    block.code(1, 9).code(1, 9);
    Bytes emptyFirst{0, 0};
    const Bytes full = block.block();
    // A full block follows the empty one, which shows that a length of 0 ends the decoding and is
    // not skipped.
    emptyFirst.insert(emptyFirst.end(), full.begin(), full.end());
    EXPECT_THAT(decompressed(full, 40000, false, false), ElementsAre(256, 512));
    EXPECT_THAT(decompressed(emptyFirst, 10, false, false), IsEmpty());
    EXPECT_THAT(decompressed(Bytes{}, 10, false, false), IsEmpty());
    EXPECT_THAT(decompressed(full, 0, false, false), IsEmpty());
}

TEST(ModuleEffects, TranslateEachTrackersCommands) {
    using TrackerSong::Cmd;
    // Scream Tracker and Impulse Tracker number their commands from 1 for A, so S is 19. S00 gives
    // no command, while S01 becomes a note for the to-do list.
    EXPECT_THAT(S3MReader::effect('S' - 'A' + 1, 0x00), IsEmpty());
    EXPECT_THAT(S3MReader::effect('S' - 'A' + 1, 0x01), ElementsAre(Cmd{"todo", 1, "", "Amiga filter (S0x)"}));
    EXPECT_THAT(S3MReader::effect('X' - 'A' + 1, 0xA4), ElementsAre(Cmd{"todo", 0xA4, "", "surround (XA4)"}));
    // One command may become two: K goes on with the vibrato of H, whose value is not given here
    // and so is 0, and slides the volume by its own value.
    EXPECT_THAT(S3MReader::effect('K' - 'A' + 1, 0x12),
                ElementsAre(Cmd{"vib", 0, "H", "Kxy"}, Cmd{"D", 0x12, "all", "Kxy"}));
    // In FastTracker the same command sets the speed up to hex 1F and the tempo from hex 20, so
    // both sides of the border are checked.
    EXPECT_THAT(XMReader::effect(15, 0x1F), ElementsAre(Cmd{"speed", 0x1F, "", "Fxx"}));
    EXPECT_THAT(XMReader::effect(15, 0x20), ElementsAre(Cmd{"tempo", 0x20, "", "Fxx"}));
    // Volume bytes start at hex 10 for 0, so hex 50 is 64, full volume. The glide F3 stands for 3
    // * 16 = hex 30.
    EXPECT_EQ(XMReader::volume(0x50).first, 64);
    EXPECT_THAT(XMReader::volume(0xF3).second, ElementsAre(Cmd{"tp", 0x30, "3", "volume column glide"}));
    // Impulse Tracker's T below hex 20 is a slide of the tempo and not a tempo.
    EXPECT_THAT(ITReader::effect('T' - 'A' + 1, 0x1F, "EFG", "EFG"), ElementsAre(Cmd{"tslide", 0x1F, "T", "Txx"}));
    EXPECT_THAT(ITReader::volume(110, "EFG", "EFG").second,
                ElementsAre(Cmd{"E", 20, "EFG", "volume column pitch slide down"}));
    // The two texts name the commands that share a remembered value; here the glide has "G" to
    // itself, and it takes the second text. 202 is the last glide value and stands for 255, as 110
    // above stands for 5 * 4 = 20.
    EXPECT_THAT(ITReader::volume(202, "EF", "G").second, ElementsAre(Cmd{"tp", 255, "G", "volume column glide"}));
}

TEST(ModuleSamples, ClampRatesKeepingThePitch) {
    // The second number makes up for a changed rate in 128ths of a semitone. Raising 500 to 1000
    // Hz doubles the speed, so the tuning goes down an octave, 12 * 128 = 1536. For 200000 cut to
    // 192000 it is 1536 * log2(200 / 192) = 90. A rate of 0 has no pitch to keep and gets none.
    const std::pair<int64_t, std::pair<int, int>> cases[] = {
        {8363, {8363, 0}}, {500, {1000, -1536}}, {384000, {192000, 1536}}, {0, {1000, 0}}, {200000, {192000, 90}}};
    for (const auto& [rate, expected] : cases) EXPECT_EQ(TrackerSong::rateTune(rate), expected) << rate;
}

}  // namespace
}  // namespace trell

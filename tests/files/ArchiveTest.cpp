/*
 * Checks gzip members, zip archives and raw deflate streams in both directions, against the
 * `gzip`, `zip` and `unzip` programs as well as against the project's own code. Most zip tests
 * start from an archive on disk in a scratch folder, and the damage tests overwrite single fields
 * of its bytes before a `ZipReader` opens it again. The order and content of the entries in
 * `writeArchive` are shared knowledge: offsets and error messages further down depend on them.
 * Limits on unpacked size run through all three formats and are tried at, just below or far below
 * the real size.
 */
#include "base/ByteReader.h"
#include "base/Limits.h"
#include "files/DeflateBlocks.h"
#include "files/Gzip.h"
#include "files/ZipLayout.h"
#include "files/ZipReader.h"
#include "files/ZipWriter.h"
#include "platform/Deflate.h"
#include "support/Bombs.h"
#include "support/Program.h"
#include "support/Testing.h"

namespace trell {
namespace {

// One repeated letter shrinks to a tiny fraction, so a small stream stands for a large result
// wherever limits are tested.
const std::string longText(100'000, 'a');
constexpr int64_t plenty = 1'000'000;

TEST(Gzip, AgreesWithTheGzipProgram) {
    const Scratch folder;
    for (const std::string& text : {longText, std::string()}) {
        const ProgramResult unpacked = runProgram({"gzip", "-dc"}, asText(Gzip::compress(asBytes(text))));
        EXPECT_EQ(unpacked.exitCode, 0);
        EXPECT_EQ(unpacked.out, text);
    }
    // Given a file and not standard input, `gzip` puts the file's name into the header, so
    // `decompress` has to step over a field that our own members lack.
    const std::string withName = runProgram({"gzip", "-c", folder.write("song.xml", longText)}).out;
    EXPECT_EQ(asText(Gzip::decompress(asBytes(withName), plenty)), longText);
}

// The last four bytes of a gzip member state the unpacked size. Whether they claim 1 byte or 4
// GiB, the result must be the 100,000 bytes really there, and the limit must count those: 100,000
// passes and 99,999 fails.
TEST(Gzip, NeitherTrustsTheStatedSizeNorPassesTheLimit) {
    Bytes member = Gzip::compress(asBytes(longText));
    for (const uint32_t statedSize : {1u, 0xFFFF'FFFFu}) {
        store(member, Field<uint32_t>{std::ssize(member) - 4}, statedSize);
        EXPECT_THAT(Gzip::decompress(member, 100'000), SizeIs(100'000));
        EXPECT_THAT(errorOf([&] { Gzip::decompress(member, 99'999); }), HasSubstr("more than 99999 bytes"));
    }
    // Cut at 40 bytes, the member has a whole header but a broken stream. At 17 it is shorter than
    // header and trailer together, 10 + 8 bytes, so it is refused before any unpacking.
    EXPECT_EQ(errorOf([&] { Gzip::decompress(ByteView(member).first(40), plenty); }), "deflate stream error");
    EXPECT_EQ(errorOf([&] { Gzip::decompress(ByteView(member).first(17), plenty); }), "not gzip data");
}

// The archive that the damage tests build on. "short" must stay first, because its local header
// then lies at offset 0 and its directory record is the first one found. The records carry neither
// extra fields nor comments, which `recordOf` relies on.
Path writeArchive(const Path& path) {
    ZipWriter writer(path);
    writer.add("short", asBytes("x"), true);
    writer.add("dir/é", asBytes(longText), true);
    writer.add("empty", {}, true);
    writer.finish();
    return path;
}

TEST(Zip, OursPassesUnzipAndDeflatesOnlyWhatShrinks) {
    const Scratch folder;
    const Path archive = writeArchive(folder / "a.zip");
    EXPECT_EQ(runProgram({"unzip", "-t", archive}).exitCode, 0);

    const ZipReader reader(archive);
    EXPECT_THAT(reader.names(), ElementsAre("short", "dir/é", "empty"));
    // Packing was asked for all three entries, but a single byte cannot shrink, so it is kept as
    // it is.
    EXPECT_EQ(reader.entries().at("short").method, Zip::stored);
    EXPECT_EQ(reader.entries().at("dir/é").method, Zip::deflated);
    // A writer does not replace a file that exists; callers need a free path.
    EXPECT_EQ(errorOf([&] { ZipWriter again(archive); }), "cannot create " + archive.string() + ": File exists");
}

TEST(Zip, StreamsFilesInAndOutPieceByPiece) {
    const Scratch folder;
    Bytes large(20 << 20);
    // The value goes up by one about every 73 bytes (512 / 7) and wraps round after 255, which
    // makes 20 MiB of content without a random source.
    for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i * 7 >> 9);
    const Path archive = folder / "a.zip";
    ZipWriter writer(archive);
    writer.addFile("large", folder.write("large", large), false);
    writer.addFile("text", folder.write("text", longText), true);
    writer.finish();
    EXPECT_EQ(runProgram({"unzip", "-t", archive}).exitCode, 0);

    const ZipReader reader(archive);
    EXPECT_EQ(reader.entries().at("text").method, Zip::deflated);
    reader.extract("large", folder / "large out", 32 << 20);
    reader.extract("text", folder / "text out", plenty);
    EXPECT_EQ(readFile(folder / "large out"), large);
    EXPECT_EQ(readText(folder / "text out"), longText);
    // The limit holds for a stored entry too, where nothing is unpacked.
    EXPECT_THROW(reader.extract("large", folder / "small", 1000), ConversionError);
    // The target exists from the extraction above, and extracting does not overwrite it.
    EXPECT_THROW(reader.extract("large", folder / "large out", 32 << 20), std::exception);
}

TEST(Zip, ReadsWhatZipWrites) {
    const Scratch folder;
    // With `-z`, `zip` takes an archive comment from its input. The comment follows the end
    // record, so the reader cannot expect that record in the very last bytes and has to search for
    // it.
    runProgram({"zip", "-jz", folder / "a.zip", folder.write("long", longText), folder.write("short", "x")},
               "a comment");
    const ZipReader reader(folder / "a.zip");
    EXPECT_EQ(asText(reader.read("long", plenty)), longText);
    EXPECT_EQ(asText(reader.read("short", plenty)), "x");
    EXPECT_THROW(reader.read("long", 1000), ConversionError);
    EXPECT_EQ(errorOf([&] { reader.read("other", plenty); }), "missing in archive: other");
}

TEST(Zip, NamesEachKindOfDamage) {
    const Scratch folder;
    const Bytes whole = readFile(writeArchive(folder / "a.zip"));
    // The first directory record is that of "short", which is why the messages in the table name
    // this entry.
    const int64_t record = ByteReader(whole).find(Zip::DirectoryRecord::signature).value();
    const int64_t facts = record + Zip::DirectoryRecord::facts;
    // Each row overwrites two bytes. In the four-byte fields that is the lower half: the
    // compressed size of "short" goes from 1 to 65,535 and its header offset from 0 to 65,535,
    // both past the end of this small archive. The end record is found by counting back its own
    // size, as the archive has no comment after it.
    const struct {
        int64_t offset;
        uint16_t value;
        const char* message;
    } cases[] = {
        {std::ssize(whole) - Zip::EndRecord::size, 0, "zip end record not found"},
        {record, 0, "bad zip directory"},
        {facts + Zip::Facts::nameLength.offset, 0xFFFF, "bad zip directory"},
        {facts + Zip::Facts::compressedSize.offset, 0xFFFF, "bad zip entry: short"},
        {record + Zip::DirectoryRecord::localHeaderOffset.offset, 0xFFFF, "bad zip entry: short"},
        {facts + Zip::Facts::method.offset, 12, "unsupported zip compression 12 for short"},
    };
    for (const auto& row : cases) {
        Bytes damaged = whole;
        store(damaged, Field<uint16_t>{row.offset}, row.value);
        const Path path = folder.write(std::to_string(row.offset), damaged);
        // Opening and reading share one lambda, since some damage shows when the directory is read
        // and some not until the entry is.
        EXPECT_EQ(errorOf([&] { ZipReader(path).read("short", plenty); }), row.message);
    }
}

// The directory record of the named entry, in an archive of `writeArchive`.
int64_t recordOf(const Bytes& archive, std::string_view name) {
    const ByteReader reader(archive);
    // The loop has no end of its own, so the name must be in the archive. It steps from record to
    // record by the fixed size plus the name's length.
    for (int64_t at = reader.find(Zip::DirectoryRecord::signature).value();;) {
        const int64_t length =
            reader.at(Field<uint16_t>{at + Zip::DirectoryRecord::facts + Zip::Facts::nameLength.offset});
        if (reader.textAt(at + Zip::DirectoryRecord::size, length) == name) return at;
        at += Zip::DirectoryRecord::size + length;
    }
}

// Entries that share one stream would unpack it again for each name.
TEST(Zip, RefusesEntriesWhoseBytesOverlap) {
    const Scratch folder;
    Bytes archive = readFile(writeArchive(folder / "a.zip"));
    // Offset 0 is where "short" begins, so both entries now claim the same bytes.
    store(archive, Field<uint32_t>{recordOf(archive, "dir/é") + Zip::DirectoryRecord::localHeaderOffset.offset}, 0);
    const ZipReader reader(folder.write("shared.zip", archive));
    EXPECT_EQ(errorOf([&] { reader.read("short", plenty); }), "the zip entry short shares its bytes with dir/é");
    EXPECT_EQ(errorOf([&] { reader.extract("dir/é", folder / "out", plenty); }),
              "the zip entry dir/é shares its bytes with short");
    // An entry without content has no bytes to share, so it stays readable beside the two that are
    // refused.
    EXPECT_THAT(reader.read("empty", plenty), IsEmpty());
}

TEST(Zip, ExtractsWhateverSizeAnEntryDeclares) {
    const Scratch folder;
    Bytes archive = readFile(writeArchive(folder / "a.zip"));
    const int64_t sizeField =
        recordOf(archive, "dir/é") + Zip::DirectoryRecord::facts + Zip::Facts::uncompressedSize.offset;
    // The entry really holds 100,000 bytes. Declared sizes below and above that must change
    // neither the result nor the limit, which counts what comes out of the stream.
    for (const uint32_t declared : {0u, 1u, 10'000'000u}) {
        store(archive, Field<uint32_t>{sizeField}, declared);
        const ZipReader reader(folder.write(std::to_string(declared) + ".zip", archive));
        const Path out = folder / (std::to_string(declared) + ".out");
        reader.extract("dir/é", out, plenty);
        EXPECT_EQ(readText(out), longText) << declared;
        EXPECT_THAT(errorOf([&] { reader.extract("dir/é", folder / "small", 1000); }),
                    HasSubstr("more than 1000 bytes"))
            << declared;
    }
}

// Streams of every kind of block, from two encoders: stored (bytes that do not shrink), fixed codes and codes of their
// own.
TEST(Deflate, CountsWhatAStreamHoldsAsDecodingFindsIt) {
    Bytes noise(300'000);
    uint32_t state = 1;
    // Unsigned arithmetic wraps, so the sequence is the same in each run. The middle bits are
    // taken because the lowest bits of such a generator repeat after a few steps.
    for (uint8_t& byte : noise) byte = static_cast<uint8_t>((state = state * 1'103'515'245 + 12'345) >> 16);
    const auto gzipStream = [](const std::string& level, ByteView bytes) {
        const std::string member = runProgram({"gzip", "-c", level}, asText(bytes)).out;
        return Bytes(member.begin() + 10, member.end() - 8);  // no name: the header is 10 bytes, the trailer 8
    };
    const Bytes streams[] = {Deflate::encode({}),
                             Deflate::encode(asBytes("x")),
                             Deflate::encode(asBytes(longText)),
                             Deflate::encode(noise),
                             gzipStream("-1", asBytes(longText)),
                             gzipStream("-9", noise),
                             gzipStream("-6", asBytes(std::string(70'000, 'a') + longText.substr(0, 999) + "end")),
                             deflatedZeros(10'000'000),
                             deflatedZeros(0)};
    for (const Bytes& stream : streams) {
        const int64_t size = std::ssize(Deflate::decode(stream, 1 << 30));
        // A limit equal to the size is enough; one byte less gives no value, which is a different
        // outcome from the error for a damaged stream. Empty streams skip the second check, as
        // their limit would be -1.
        EXPECT_EQ(Deflate::inflatedSize(stream, size), size);
        if (size > 0) {
            EXPECT_EQ(Deflate::inflatedSize(stream, size - 1), std::nullopt) << size;
        }
        // The last block is the one marked so, and the stream ends in its last byte.
        const Deflate::LastBlock last = Deflate::lastBlock(stream);
        EXPECT_LT(last.start, last.end);
        // Positions count bits, from the lowest bit of each byte upwards: a block starting at bit
        // 19 has its first bit in byte 2, at bit 3. That first bit marks the last block of a
        // stream.
        EXPECT_EQ(stream[static_cast<size_t>(last.start / 8)] >> (last.start % 8) & 1, 1) << size;
        // Rounds up to whole bytes: an end at bit 41 means 6 bytes, the last one partly used.
        EXPECT_EQ((last.end + 7) / 8, std::ssize(stream)) << size;
    }
    const Bytes text = Deflate::encode(asBytes(longText));
    // Nothing at all, a stream cut in half, and 0x07, whose three set bits announce a last block
    // of the type that deflate reserves.
    const Bytes damaged[] = {Bytes(), Bytes(text.begin(), text.begin() + std::ssize(text) / 2), Bytes{0x07}};
    for (const Bytes& stream : damaged) {
        EXPECT_EQ(errorOf([&] { Deflate::inflatedSize(stream, plenty); }), "deflate stream error") << stream.size();
    }
}

// A stream of a few megabytes that holds gigabytes costs the counting alone: no room is made for it.
TEST(Zip, RefusesABombBeforeMakingRoomForIt) {
    const Scratch folder;
    const Path bomb =
        writeArchiveWithStream(folder / "bomb.zip", {}, "kick.wav", deflatedZeros(Limits::inflatedMediaBytes + 1));
    EXPECT_EQ(errorOf([&] { ZipReader(bomb).extract("kick.wav", folder / "kick.wav", Limits::inflatedMediaBytes); }),
              "kick.wav unpacks to more than 4096 MiB, the most that one file may");
    // The refusal must leave no file behind, not even an empty one. The next extraction goes to
    // the same path and would fail if it were taken.
    EXPECT_THAT(folder.names(), ElementsAre("bomb.zip"));

    const Path small = writeArchiveWithStream(folder / "small.zip", {}, "kick.wav", deflatedZeros(5'000'000));
    ZipReader(small).extract("kick.wav", folder / "kick.wav", Limits::inflatedMediaBytes);
    EXPECT_EQ(readFile(folder / "kick.wav"), Bytes(5'000'000));
}

bool hasZip64EndRecord(const Path& archive) {
    const Bytes bytes = readFile(archive);
    return ByteReader(bytes).find(Zip::Zip64EndRecord::signature).has_value();
}

// Archivers write zip64 records for large or many entries, or when asked to; a streamed entry gets them by default.
TEST(Zip, ReadsZip64Records) {
    const Scratch folder;
    const Path asked = folder / "asked.zip", streamed = folder / "streamed.zip";
    runProgram({"zip", "-jq", "-fz", asked, folder.write("long", longText), folder.write("short", "x")});
    runProgram({"zip", "-q", streamed, "-"}, longText);
    // Without this check, a `zip` program that wrote classic records would let the test pass with
    // nothing of zip64 read.
    for (const Path& archive : {asked, streamed}) ASSERT_TRUE(hasZip64EndRecord(archive)) << archive;

    const ZipReader reader(asked);
    EXPECT_THAT(reader.names(), ElementsAre("long", "short"));
    EXPECT_EQ(asText(reader.read("long", plenty)), longText);
    EXPECT_EQ(asText(reader.read("short", plenty)), "x");
    EXPECT_EQ(asText(ZipReader(streamed).read("-", plenty)), longText);

    Bytes damaged = readFile(asked);
    const int64_t record = ByteReader(damaged).find(Zip::Zip64EndRecord::signature).value();
    // Spoils the signature of the zip64 record. The reader must then refuse the archive on
    // opening, not fall back on the classic end record.
    store(damaged, Field<uint16_t>{record}, 0);
    EXPECT_EQ(errorOf([&] { ZipReader{folder.write("damaged.zip", damaged)}; }), "bad zip directory");
}

TEST(Zip, WritesZip64RecordsOnlyPastTheClassicEntryCount) {
    const Scratch folder;
    EXPECT_FALSE(hasZip64EndRecord(writeArchive(folder / "small.zip")));

    const Path archive = folder / "many.zip";
    ZipWriter writer(archive);
    // The classic end record counts entries in 16 bits, up to 65,535, so 70,000 do not fit.
    constexpr int count = 70'000;
    for (int i = 0; i < count; ++i) writer.add(std::to_string(i), asBytes(std::to_string(i)), false);
    writer.finish();
    EXPECT_TRUE(hasZip64EndRecord(archive));
    EXPECT_EQ(runProgram({"unzip", "-tq", archive}).exitCode, 0);
    const ZipReader reader(archive);
    EXPECT_THAT(reader.names(), SizeIs(count));
    // Entries hold their own name as content, so reading the last one shows that its offset is
    // right this far past the classic count.
    EXPECT_EQ(asText(reader.read("69999", plenty)), "69999");
}

}  // namespace
}  // namespace trell

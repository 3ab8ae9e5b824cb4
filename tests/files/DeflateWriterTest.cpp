#include <fmt/core.h>

#include "files/DeflateBlocks.h"
#include "files/DeflateWriter.h"
#include "files/Gzip.h"
#include "platform/Deflate.h"
#include "support/Program.h"
#include "support/Testing.h"

namespace trell {
namespace {

constexpr size_t pieceBytes = DeflateWriter::pieceBytes;

// Lines of a document, which packing shrinks with codes of their own; noise, which it stores; and zeros, which it
// matches for as far as a match goes.
std::string lines(size_t size) {
    std::string text;
    for (int line = 0; text.size() < size; ++line)
        text += fmt::format("<Note time=\"{}\" key=\"{}\" />\n", line, line % 88);
    text.resize(size);
    return text;
}
std::string noise(size_t size) {
    std::string text(size, '\0');
    uint32_t state = 7;
    for (char& byte : text) byte = static_cast<char>((state = state * 1'103'515'245 + 12'345) >> 16);
    return text;
}
std::string zeros(size_t size) { return std::string(size, '\0'); }

std::string inflated(ByteView stream) { return std::string(asText(Deflate::decode(stream, int64_t{1} << 30))); }

void expectHolds(const Deflated& packed, const std::string& text) {
    EXPECT_EQ(inflated(packed.stream), text);
    EXPECT_EQ(packed.checksum, CRC32::checksum(asBytes(text)));
    EXPECT_EQ(packed.size, std::ssize(text));
}

TEST(DeflateWriter, PacksTextHeldWholeInPiecesThatDecodeAsOne) {
    const std::string mixed = lines(pieceBytes + 5) + noise(pieceBytes / 2) + zeros(2 * pieceBytes) + lines(3);
    for (const std::string& text :
         {std::string(), std::string("x"), lines(pieceBytes), lines(pieceBytes + 1), noise(3 * pieceBytes), mixed}) {
        const Deflated packed = deflate(asBytes(text));
        expectHolds(packed, text);
        // One piece is one stream, as the library packs it.
        if (text.size() <= pieceBytes) {
            EXPECT_EQ(packed.stream, Deflate::encode(asBytes(text)));
        }
    }
    // Another decoder agrees: the gzip program, on a member around the joined stream.
    const ProgramResult unpacked = runProgram({"gzip", "-dc"}, asText(Gzip::compress(asBytes(mixed))));
    EXPECT_EQ(unpacked.exitCode, 0);
    EXPECT_TRUE(unpacked.out == mixed);
}

TEST(DeflateWriter, JoinsPiecesAsTheyAreWritten) {
    const std::vector<std::vector<std::string>> writes = {
        {},
        {lines(1000)},
        {"", "a", "", "b"},
        {lines(pieceBytes), noise(100), zeros(pieceBytes), lines(10), noise(pieceBytes + 3), "z"},
    };
    for (const std::vector<std::string>& pieces : writes) {
        DeflateWriter writer;
        std::string text;
        for (const std::string& piece : pieces) {
            UnclearedText room(piece.begin(), piece.end());
            writer.write(room);
            EXPECT_TRUE(room.empty());
            text += piece;
        }
        const Deflated packed = std::move(writer).finish();
        expectHolds(packed, text);
        if (pieces.size() <= 1) {
            EXPECT_EQ(packed.stream, Deflate::encode(asBytes(text)));
        }
    }
}

}  // namespace
}  // namespace trell

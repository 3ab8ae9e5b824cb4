/*
 * Checks the LZ4 block decoder against real output of the lz4 program and against blocks built by
 * hand. Lz4::decodeBlock appends to the output it is given and may copy from what already stands
 * there, so linked blocks must go in order into one buffer. Damage makes it return false, while
 * going past the size limit throws.
 */
#include "base/ByteReader.h"
#include "base/Collections.h"
#include "files/Lz4.h"
#include "support/Program.h"
#include "support/Testing.h"

namespace trell {
namespace {

constexpr int64_t plenty = 1 << 24;

// The blocks of an LZ4 frame as the lz4 program writes it, without their frame.
std::vector<Bytes> frameBlocks(ByteView frame) {
    const ByteReader reader(frame);
    // The flag byte follows the 4 bytes of the magic number. The header takes 7 bytes, and 8 more
    // if flag 0x08 says that it holds the content's size. With flag 0x10 a checksum of 4 bytes
    // follows each block and has to be stepped over.
    const int flags = reader.at<uint8_t>(4);
    int64_t at = 7 + ((flags & 0x08) ? 8 : 0);
    std::vector<Bytes> blocks;
    for (;;) {
        const uint32_t size = reader.at<uint32_t>(at);
        at += 4;
        if (size == 0) return blocks;
        EXPECT_EQ(size & 0x8000'0000u, 0u) << "a block stored as it is";
        blocks.push_back(toBytes(reader.bytesAt(at, size)));
        at += size + ((flags & 0x10) ? 4 : 0);
    }
}

TEST(Lz4, DecodesTheLinkedBlocksOfTheLz4Program) {
    std::string text;
    for (int i = 0; i < 20'000; ++i)
        text += "step " + std::to_string(i % 977) + " trig " + std::to_string(i % 13) + "; ";
    const Scratch folder;
    // The option -BD links the blocks and -B4 limits each to 64 KB, so the text, which is longer
    // than 300 KB, is split into several.
    const ProgramResult packed = runProgram({"lz4", "-BD", "-B4", "-c", folder.write("in.txt", text)});
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    const std::vector<Bytes> blocks = frameBlocks(asBytes(packed.out));
    ASSERT_GT(blocks.size(), 2u);
    Bytes output;
    for (const Bytes& block : blocks) ASSERT_TRUE(Lz4::decodeBlock(block, output, plenty));
    EXPECT_EQ(asText(output), text);
}

TEST(Lz4, ReadsLongCountsAndOverlappingMatches) {
    // 15 + 255 + 0 literals, then a match of offset 1 and 15 + 1 + 4 bytes that repeats the last literal.
    Bytes block{0xFF, 255, 0};
    for (int i = 0; i < 270; ++i) block.push_back(static_cast<uint8_t>('a' + i % 26));
    append(block, Bytes{1, 0, 1});
    Bytes output;
    ASSERT_TRUE(Lz4::decodeBlock(block, output, plenty));
    ASSERT_EQ(output.size(), 290u);
    // The last literal has index 269, and 269 % 26 is 9, so the match repeats the letter j 20
    // times.
    EXPECT_EQ(asText(output).substr(270), std::string(20, static_cast<char>('a' + 269 % 26)));
}

TEST(Lz4, RefusesDamagedBlocks) {
    const std::pair<Bytes, const char*> cases[] = {
        {{0x20, 'a'}, "literals past the end"},        {{0x10, 'a', 0, 0}, "match offset 0"},
        {{0x10, 'a', 2, 0}, "match before the start"}, {{0x10, 'a', 1}, "offset cut off"},
        {{0x1F, 'a', 1, 0}, "length cut off"},
    };
    for (const auto& [block, why] : cases) {
        Bytes output;
        EXPECT_FALSE(Lz4::decodeBlock(block, output, plenty)) << why;
    }
    Bytes output;
    EXPECT_THAT(errorOf([&] {
                    // One literal and a match of 15 + 200 + 4 bytes would unpack to 220 bytes,
                    // over the limit of 100.
                    Lz4::decodeBlock(Bytes{0x1F, 'a', 1, 0, 200}, output, 100);
                }),
                StartsWith("too many bytes of unpacked data"));
}

}  // namespace
}  // namespace trell

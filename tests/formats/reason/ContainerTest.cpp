/*
 * Builds small song files in memory, damages chosen bytes and checks what the reader makes of
 * them. songStream gives a stream of an exact size, writeContainer or ContainerWriter packs it
 * into blocks of 262,144 bytes behind a 52-byte header, and Container finds it again through a
 * directory. The later tests leave the container aside and work on bare bytes: chunk trees first,
 * then fields inside leaves.
 */
#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "base/Collections.h"
#include "formats/reason/format/Chunks.h"
#include "formats/reason/format/Container.h"
#include "formats/reason/format/Leaves.h"
#include "support/Testing.h"

namespace trell::Reason {
namespace {

Bytes songStream(size_t size) {
    // The heads take 12 bytes (kind, size, type) and 8 bytes (tag, size). A size under 20 would
    // wrap round, being unsigned, and an odd one would gain a pad byte.
    Bytes body(size - 20, 0x41);  // less the group's and the leaf's heads
    return serialize({std::make_shared<Node>("FORM", "X15S", Nodes{Node::leaf("BODY", std::move(body))})});
}

// The two slots start at offsets 16 and 34 and take 18 bytes each. The exclusive or changes the
// byte whatever it held.
void damageSlot(Bytes& file, int64_t offset) { file[offset + 16] ^= 0xFF; }

TEST(ReasonContainer, LaysOutItsHeaderBlocksAndDirectories) {
    const Bytes stream = songStream(100'000);
    ASSERT_EQ(stream.size(), 100'000U);
    const Bytes file = writeContainer(stream, {});
    // That is 52 + 3 * 262,144: the header, an empty directory, the song and the directory that
    // lists it.
    EXPECT_EQ(file.size(), 786'484U);
    const ByteReader in(file, std::endian::big);
    EXPECT_EQ(in.textAt(0, 8), "X15_FILE");
    EXPECT_EQ(in.at<uint32_t>(8), 262'144U);
    EXPECT_EQ(in.at<uint32_t>(12), 36U);
    const std::vector<HeaderSlot> slots = Container::headerSlots(file);
    ASSERT_THAT(slots, SizeIs(2));
    // The higher sequence marks the newer directory, in block 2; the other slot still names the
    // empty one in block 0.
    EXPECT_EQ(slots[0].sequence, 2);
    EXPECT_EQ(slots[0].directoryBlock, 2);
    EXPECT_EQ(slots[1].sequence, 1);
    EXPECT_EQ(slots[1].directoryBlock, 0);

    const Container container(file);
    const Bytes read = container.read(1, 1 << 20);
    // The chunk adds 46 bytes: a head of 8, a body of 37 (0x25) and the pad byte checked at
    // hash[45].
    ASSERT_EQ(read.size(), 100'046U);  // with its Hash chunk
    EXPECT_TRUE(std::equal(stream.begin(), stream.end(), read.begin()));
    const ByteView hash = ByteView(read).subspan(100'000);
    EXPECT_EQ(asText(hash.first(8)), std::string_view("Hash\0\0\0\x25", 8));
    EXPECT_EQ(hash[8], 0xBC);
    EXPECT_EQ(hash[45], 0);
    EXPECT_EQ(toHex(songBody(container)).substr(0, 4), "4141");
}

// Recordings go into the file as they are made and the song's own stream after them; the head comes last.
TEST(ReasonContainer, WritesStreamsInTheOrderTheyCome) {
    Bytes file;
    // One callback grows the file, the other overwrites bytes already in it: the header's slot
    // names a directory block that is known only at the end.
    ContainerWriter writer([&](ByteView bytes) { append(file, bytes); },
                           [&](int64_t offset, ByteView bytes) { storeBytes(file, offset, bytes); });
    writer.addStream(2, Bytes(300'000, 7));
    writer.addStream(3, Bytes(10, 8));
    const Bytes stream = songStream(1000);
    writer.addSong(stream);
    writer.finish();
    EXPECT_EQ(file.size(), 52U + 6 * 262'144);  // the empty directory, three blocks of recordings, the song, the last
    EXPECT_EQ(Container::headerSlots(file).at(0).directoryBlock, 5);
    const Container container(file);
    EXPECT_EQ(container.read(2, 1 << 20), Bytes(300'000, 7));
    EXPECT_EQ(container.read(3, 1 << 20), Bytes(10, 8));
    EXPECT_EQ(songBody(container).size(), 1000U - 20);
}

TEST(ReasonContainer, ChoosesItsDirectoryByTheSlots) {
    const Bytes clean = writeContainer(songStream(1000), {{2, Bytes(300'000, 7)}});
    Bytes slotADamaged = clean;
    damageSlot(slotADamaged, 16);
    // The slot left intact names the empty directory, and the reader goes by it instead of
    // searching the file for a better one.
    EXPECT_EQ(errorOf([&] { songBody(Container(slotADamaged)); }), "Reason song: no song stream");

    Bytes bothDamaged = slotADamaged;
    damageSlot(bothDamaged, 34);
    // With neither slot usable the streams are still found, and stream 2 comes back whole from two
    // blocks, as 300,000 bytes exceed one.
    const Container merged(bothDamaged);
    EXPECT_EQ(merged.length(2), 300'000);
    EXPECT_THAT(merged.pieces(2), SizeIs(2));
    EXPECT_EQ(songBody(merged).size(), 1000U - 20);
}

TEST(ReasonContainer, LeavesOutStreamsOutsideTheFileAndCutsLongOnes) {
    Bytes file = writeContainer(songStream(1000), {{2, Bytes(10, 1)}, {3, Bytes(10, 2)}});
    const int64_t directory = ContainerLayout::headerBytes + 4 * ContainerLayout::writtenBlock;
    // Stream 1 takes block 1, stream 2 block 2, stream 3 block 3; its entries follow the count.
    const int64_t second = directory + 12 + 32;
    // An entry here is 32 bytes long, with the length 4 bytes in and the block number 20 bytes in,
    // both 64-bit big-endian.
    store(file, Field<uint64_t>{second + 20}, 99, std::endian::big);             // a block past the end
    store(file, Field<uint64_t>{second + 32 + 4}, 1'000'000, std::endian::big);  // longer than its block
    const Container container(file);
    EXPECT_FALSE(container.has(2));
    EXPECT_EQ(container.length(3), ContainerLayout::writtenBlock);
    EXPECT_EQ(songBody(container).size(), 1000U - 20);
}

// Recordings that all name one block would each unpack it again.
TEST(ReasonContainer, LeavesOutStreamsWhoseBlocksAnotherHolds) {
    Bytes file = writeContainer(songStream(1000), {{2, Bytes(10, 1)}, {3, Bytes(10, 2)}});
    const int64_t second = ContainerLayout::headerBytes + 4 * ContainerLayout::writtenBlock + 12 + 32;
    store(file, Field<uint64_t>{second + 32 + 20}, 2, std::endian::big);  // stream 3 in the block of stream 2
    const Container container(file);
    EXPECT_TRUE(container.has(2));
    EXPECT_FALSE(container.has(3));
    EXPECT_EQ(songBody(container).size(), 1000U - 20);
}

TEST(ReasonContainer, RefusesWhatIsNoContainer) {
    // Each case gets one check further: a name cut short, a block size of 0, then a block size of
    // 256 with no directory behind it. The explicit lengths keep the zero bytes, where a plain
    // literal would end.
    const std::pair<Bytes, const char*> cases[] = {
        {toBytes("X15_FIL"), "not a Reason song (no X15_FILE header)"},
        {toBytes(std::string_view("X15_FILE\0\0\0\0", 12)), "Reason song: bad block size"},
        {toBytes(std::string_view("X15_FILE\0\0\x01\0....", 16)), "Reason song: no stream directory"},
    };
    for (const auto& [file, message] : cases) EXPECT_EQ(errorOf([&] { Container{file}; }), message) << message;
}

TEST(ReasonChunks, ParseLeavesGroupsPadsAndDamage) {
    const Bytes odd = serialize({Node::leaf("ABCD", {1, 2, 3}), Node::leaf("EFGH", {})});
    EXPECT_EQ(toHex(odd), "41424344000000030102030045464748"
                          "00000000");
    const Chunks read = readChunks(odd);
    ASSERT_THAT(read, SizeIs(2));
    EXPECT_EQ(read[1].name, "EFGH");

    Bytes stray = odd;
    stray.push_back(9);
    EXPECT_TRUE(parseNodes(stray));
    append(stray, Bytes{9, 9});
    EXPECT_FALSE(parseNodes(stray));
    // A missing pad byte after a last odd chunk is accepted.
    EXPECT_TRUE(parseNodes(ByteView(odd).first(11)));

    // A group whose body is no chunk sequence survives byte for byte.
    const Bytes broken = toBytes(std::string_view("LIST\0\0\0\x07TYPEab\x01\0", 16));
    const std::optional<Nodes> nodes = parseNodes(broken);
    ASSERT_TRUE(nodes);
    EXPECT_FALSE(nodes->front()->kids);
    EXPECT_EQ(serialize(*nodes), broken);

    // The reader keeps what it read before the damage, and its parent level goes on.
    const Bytes nested =
        serialize({std::make_shared<Node>("FORM", "OUTR", Nodes{Node::leaf("GOOD", {1})}), Node::leaf("NEXT", {})});
    Bytes damaged = nested;
    damaged[12 + 3] = 0x01;  // the leaf's identifier becomes unprintable
    const Chunks partial = readChunks(damaged);
    // The damaged group stays in the list without its kid, and its own size still tells where NEXT
    // starts.
    ASSERT_THAT(partial, SizeIs(2));
    EXPECT_THAT(partial[0].kids, IsEmpty());
    EXPECT_EQ(partial[1].name, "NEXT");
}

TEST(ReasonChunks, BoundTheirDepth) {
    NodePtr deep = Node::leaf("LEAF", {});
    for (int i = 0; i < 300; ++i) deep = std::make_shared<Node>("LIST", "DEEP", Nodes{deep});
    const Bytes bytes = serialize({deep});
    EXPECT_THAT(errorOf([&] { readChunks(bytes); }), HasSubstr("too many nested chunks"));
}

TEST(ReasonLeaves, ReadCountedStringsAndColours) {
    const Bytes text{0, 0, 0, 3, 'a', 'b', 'c', 0, 0, 0, 9, 'x'};
    using Read = std::pair<std::string, int64_t>;
    EXPECT_EQ(countedString(text, 0), Read("abc", 7));
    EXPECT_EQ(countedString(text, 7), Read("", 11));
    // Only two bytes are left, fewer than the count needs, yet the position moves on by 4 to 14,
    // past the end of the 12 bytes.
    EXPECT_EQ(countedString(text, 10), Read("", 14));

    Bytes desc(26, 0);
    desc[0] = 0xBC;
    desc[1] = 2;
    // One byte short of 26 gives no colour. Byte 22 then holds the number's low byte, where 31 is
    // accepted and 32 is not.
    EXPECT_FALSE(descColour(ByteView(desc).first(25)));
    desc[22] = 31;
    EXPECT_EQ(descColour(desc), 31);
    desc[22] = 32;
    EXPECT_FALSE(descColour(desc));
}

}  // namespace
}  // namespace trell::Reason

/*
 * Checks the helpers that read and write bytes and turn them into text: bounds and byte order,
 * Base64, hex, and the repair or cutting of UTF-8. Most tests run a table of inputs with the
 * answers expected, malformed input among them.
 */
#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "base/Text.h"
#include "support/Testing.h"

namespace trell {
namespace {

TEST(ByteReader, ReadsBothByteOrders) {
    const Bytes bytes{0x3F, 0x80, 0x00, 0x00, 0xFE, 0xFF};
    EXPECT_EQ(ByteReader(bytes, std::endian::big).at<float>(0), 1.0f);
    // Without a stated order the reader is little-endian. The slice starts at byte 2, so offset 2
    // within it holds FE FF, which reads as 0xFFFE, or -2.
    EXPECT_EQ(ByteReader(bytes).slice(2, 4).at(Field<int16_t>{2}), -2);
    EXPECT_EQ(ByteWriter(std::endian::big).put<float>(1).put<uint16_t>(0xFEFF).take(), bytes);
}

TEST(ByteReader, NoOffsetOrCountReachesOutside) {
    constexpr int64_t huge = std::numeric_limits<int64_t>::max();
    Bytes bytes(8);
    const ByteReader reader(bytes);
    // The view has 8 bytes. An offset of 9 is refused even for a count of 0, and adding the huge
    // values would overflow, so the bounds must hold without trusting such a sum.
    const std::pair<int64_t, int64_t> cases[] = {{5, 4}, {-1, 2}, {1, -1}, {9, 0}, {huge, huge}, {1, huge}};
    for (const auto& [offset, count] : cases) {
        EXPECT_THROW(reader.bytesAt(offset, count), ConversionError) << offset << " " << count;
    }
    // bytesUpTo shortens the count instead of throwing: 8 - 5 leaves 3 bytes.
    EXPECT_THAT(reader.bytesUpTo(5, huge), SizeIs(3));
    EXPECT_THROW(store(bytes, Field<uint32_t>{5}, 1), ConversionError);
}

TEST(Base64, FollowsTheVectorsOfRFC4648) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foobar", "Zm9vYmFy"}};
    for (auto [plain, coded] : cases) {
        EXPECT_EQ(toBase64(asBytes(plain)), coded);
        EXPECT_EQ(fromBase64(coded), toBytes(plain));
    }
    // Padding is required and may only stand at the end, and a line break is not passed over.
    for (const char* bad : {"Zg", "Z===", "Zg=a", "Zm9\n"}) EXPECT_FALSE(fromBase64(bad)) << bad;
}

TEST(Hex, PassesOverWhiteSpaceOnly) {
    EXPECT_EQ(fromHex("0a\n\tFf"), (Bytes{0x0A, 0xFF}));
    EXPECT_FALSE(fromHex("abc"));
    EXPECT_FALSE(fromHex("0x10"));
    // White space may stand between pairs of digits but not inside one.
    EXPECT_FALSE(fromHex("0 a"));
}

TEST(UTF8, MalformedSequencesAreReplaced) {
    // A sequence that began well and was cut short gives one replacement character, while bytes
    // that could never begin or continue a character give one each.
    const std::pair<const char*, const char*> cases[] = {
        {"é音😀", "é音😀"},
        {"a\xE9z", "a\uFFFDz"},                  // Latin-1
        {"\xE9\x9F", "\uFFFD"},                  // cut short
        {"\xC0\xAF", "\uFFFD\uFFFD"},            // an overlong "/"
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // a surrogate
    };
    for (auto [text, expected] : cases) EXPECT_EQ(repairUTF8(text), expected);
    // The second character takes three bytes, so it would end at byte 4, past the limit of 3, and
    // is left out whole.
    EXPECT_EQ(prefixUTF8("a音", 3), "a");
}

TEST(UTF8, NamesOfNoStatedEncodingAreUTF8OrElseLatin1) {
    // The name is judged as a whole: once it fails as UTF-8, its bytes are each read as one
    // Latin-1 character.
    const std::pair<const char*, const char*> cases[] = {
        {"Sp\xC3\xA5r", "Spår"},  // UTF-8
        {"Sp\xE5r 1", "Spår 1"},  // Latin-1
        {"\xE3\x82\xB3\xE3\x83\xB3\xE3\x83\x97 A", "コンプ A"},
        {"\xE3\x82", "\u00E3\u0082"},  // cut short: not UTF-8
        {"", ""},
    };
    for (auto [bytes, expected] : cases) EXPECT_EQ(fromUTF8OrLatin1(bytes), expected) << bytes;
}

TEST(UTF8, ACharacterCutAtTheEndIsDropped) {
    // Only a lead byte with too few bytes after it is taken off. E3 calls for two more, so E3 82
    // goes and E3 82 B3 stays; bytes that begin no character are left alone.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"ab\xE3\x82", "ab"},
        {"ab\xE3", "ab"},
        {"\xF0\x9F\x98", ""},  // cut short
        {"ab\xE3\x82\xB3", "ab\xE3\x82\xB3"},
        {"abc", "abc"},
        {"", ""},  // whole
        {"a\xFF", "a\xFF"},
        {"\x82\x82", "\x82\x82"},  // no UTF-8 at the end
    };
    for (auto [text, expected] : cases) EXPECT_EQ(withoutCutCharacter(text), expected);
}

}  // namespace
}  // namespace trell

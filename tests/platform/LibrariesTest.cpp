// The thin wrappers: each is shown to reach its library and to translate what comes back.

#include "platform/Deflate.h"
#include "platform/Digest.h"
#include "platform/Regex.h"
#include "platform/SQLiteRO.h"
#include "platform/Unicode.h"
#include "support/Testing.h"

namespace trell {
namespace {

TEST(Checksums, MatchThePublishedValues) {
    // The second argument carries a checksum on: the one of "12345" is continued over "6789" and
    // must equal the one of "123456789".
    EXPECT_EQ(CRC32::checksum(asBytes("6789"), CRC32::checksum(asBytes("12345"))), 0xCBF43926);
    EXPECT_EQ(CRC32::checksum({}, 7), 7);
    const std::string text = "The quick brown fox jumps over the lazy dog, and over it again";
    // The text has 62 bytes, so the cuts run from 0, where the first part is empty, to 56, where 6
    // bytes are left for the second.
    for (size_t cut = 0; cut <= text.size(); cut += 7) {
        const std::string_view first = std::string_view(text).substr(0, cut);
        const std::string_view second = std::string_view(text).substr(cut);
        EXPECT_EQ(CRC32::joined(CRC32::checksum(asBytes(first)), CRC32::checksum(asBytes(second)), std::ssize(second)),
                  CRC32::checksum(asBytes(text)))
            << cut;
    }
    EXPECT_EQ(toHex(md5(asBytes("abc"))), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_THAT(toHex(sha256(asBytes("abc"))), StartsWith("ba7816bf8f01cfea"));
}

TEST(Regex, GivesGroupsAndByteOffsets) {
    // "é" takes two bytes in UTF-8 and the space one, so the match begins at byte 3. The
    // lookbehind is not part of the match, and the group that took no part reads as an empty
    // string.
    const auto match = Regex(R"((?<=é )(\d+)(x)?)").search("é 120 bpm");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->begin, 3);
    EXPECT_THAT(match->groups, ElementsAre("120", "120", ""));
    EXPECT_EQ(Regex("(?i)(k)ick").replaceAll("Kick kick", "$1"), "K k");
    EXPECT_TRUE(Regex(Regex::escaped("a.b (1)")).matchesWhole("a.b (1)"));
    EXPECT_FALSE(Regex(Regex::escaped("a.b")).matchesWhole("axb"));
}

TEST(Unicode, FoldsCaseAndComposition) { EXPECT_EQ(Unicode::folded("CAFÉ"), Unicode::folded("cafe\u0301")); }

TEST(SQLiteRO, TellsNoRowsFromFailure) {
    const Scratch folder;
    // SQLite takes an empty file as a database without tables, which is enough for queries that
    // name none.
    const Path database = folder.write("empty.db", "");
    EXPECT_THAT(SQLiteRO::rows(database, "select 1, null").value(), ElementsAre(SQLiteRO::Row{"1", std::nullopt}));
    EXPECT_THAT(SQLiteRO::rows(database, "select 1 where 0").value(), IsEmpty());
    // Each of these gives no value at all, unlike the query above that succeeds with an empty
    // list.
    for (const char* statement : {"", "selec", "create table t (a)"}) EXPECT_FALSE(SQLiteRO::rows(database, statement));
    EXPECT_FALSE(SQLiteRO::rows(folder / "missing.db", "select 1"));
}

}  // namespace
}  // namespace trell

/*
 * Checks the JSON values that a project keeps as extension data: how they are written, what the
 * parser takes or refuses, and how the summary of such data reads. Writing gives one fixed form,
 * so equal values give equal text. The parser knows integers but no fractions, and numbers from
 * the general Json reader are cut down to fit.
 */
#include "model/Project.h"
#include "platform/Json.h"
#include "support/Testing.h"

namespace trell {
namespace {

TEST(ExtValue, WritesCompactSortedASCIIAndReadsItBack) {
    const ExtValue value = ExtValue::Object{{"b", ExtValue::Array{-1, true, ExtValue(), ExtValue::Array{}, "["}},
                                            {"a", "\"\\/\x7F\té😀"},
                                            {"B", ExtValue::Object{}}};
    // Keys sort by byte, so B comes before a. Characters outside ASCII become escapes, the emoji
    // as a surrogate pair, and the slash stays as it is.
    EXPECT_EQ(value.json(), R"({"B":{},"a":"\"\\/\u007f\t\u00e9\ud83d\ude00","b":[-1,true,null,[],"["]})");
    EXPECT_EQ(ExtValue::parse(value.json()), value);
    EXPECT_EQ(ExtValue::json(value.members()), value.json());
}

TEST(ExtValue, IsLenientWhereOldFilesMayBe) {
    // Of two equal keys the last wins. A raw tab inside a string is accepted, and the byte FF,
    // which is not valid UTF-8, becomes the replacement character.
    const std::pair<const char*, const char*> cases[] = {{" 007 ", "7"},
                                                         {"-0", "0"},
                                                         {"[ ]", "[]"},
                                                         {R"({"a":1, "a":2})", R"({"a":2})"},
                                                         {"\"\t\xFF\\/\"", R"("\t\ufffd/")"}};
    for (auto [text, expected] : cases) EXPECT_EQ(ExtValue::parse(text).json(), expected);
}

TEST(ExtValue, RejectsEverythingElse) {
    // The long number is one more than a signed 64-bit integer holds. Half a surrogate pair is no
    // character, and the 100,000 open brackets must end in the error and not exhaust the stack.
    const std::string cases[] = {"",
                                 "1.5",
                                 "1e3",
                                 "+1",
                                 "-",
                                 "9223372036854775808",
                                 "[1,2",
                                 "[1 2]",
                                 "[1,]",
                                 "nul",
                                 "null x",
                                 "{1:2}",
                                 "\"open",
                                 R"("\ud83d")",
                                 R"("\ude00")",
                                 R"("\ud83d\u0041")",
                                 R"("\u12")",
                                 R"("\x")",
                                 std::string(100'000, '[')};
    for (const std::string& text : cases) {
        EXPECT_EQ(errorOf([&] { ExtValue::parse(text); }), "extension JSON: unsupported or invalid")
            << text.substr(0, 20);
    }
}

TEST(ExtValue, DropsFractionsOfJsonNumbers) {
    // Unlike parse(), which refuses 1.5, from() cuts 2.9 to 2 and limits 1e300 to the largest
    // 64-bit integer.
    EXPECT_EQ(ExtValue::from(Json::parse(R"({"a":[2.9,true,1e300]})").value()).json(),
              R"({"a":[2,true,9223372036854775807]})");
}

TEST(ExtSummary, SaysWhatEachRecordHolds) {
    Project song;
    song.ext["x"] = ExtValue::parse(R"({"summary":{"b_c":3,"a":"many"}})");
    // A record without a summary is reported as a whole.
    song.ext["w"] = 1;
    // The keys count in the plural; a count of one takes the singular, a key that is none stays as it is.
    song.ext["y"] = ExtValue::parse(R"({"summary":{"patterns":1,"slots":2,"sound_pool":1,"kits":"many"}})");
    EXPECT_THAT(extSummary(song),
                ElementsAre(StartsWith("w data not written (all of it)"),
                            "x data not written (? a, 3 b c): the target cannot hold it; it is kept in "
                            "DAWproject output (extensions/x.json)",
                            StartsWith("y data not written (? kits, 1 pattern, 2 slots, 1 sound pool): ")));
}

}  // namespace
}  // namespace trell

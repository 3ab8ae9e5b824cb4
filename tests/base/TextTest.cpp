/*
 * Checks that trimming takes white space, or a given set of characters, off both ends and leaves
 * the middle alone.
 */
#include "base/Text.h"
#include "support/Testing.h"

namespace trell {
namespace {

TEST(Trimmed, TakesWhiteSpaceOrTheGivenCharactersOffBothEnds) {
    // The bytes 08 and 0E lie just outside the run from tab to carriage return, 09 to 0D, and must
    // stay.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"0.25", "0.25"}, {" \t0.25\r\n", "0.25"},    {"\v\f1 2\f", "1 2"}, {"   ", ""},
        {"", ""},         {"\x08x\x0E", "\x08x\x0E"},
    };
    for (auto [text, expected] : cases) {
        EXPECT_EQ(trimmedView(text), expected) << text;
        EXPECT_EQ(trimmed(text), expected) << text;
    }
    EXPECT_EQ(trimmedView("--a-b--", "-"), "a-b");
    EXPECT_EQ(trimmedView(" a ", blanks), "a");
    // blanks covers the space but not the line break.
    EXPECT_EQ(trimmedView("\na\n", blanks), "\na\n");
}

}  // namespace
}  // namespace trell

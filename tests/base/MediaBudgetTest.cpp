/*
 * Checks that nested MediaBudget objects draw on one allowance, that overspending raises an error
 * naming the limit, and that a new outermost object starts afresh.
 */
#include "base/Limits.h"
#include "base/MediaBudget.h"
#include "support/Testing.h"

namespace trell {
namespace {

TEST(MediaBudget, IsSharedByAllTheReadingOfAConversion) {
    const std::string exceeded =
        "too many bytes of unpacked media (the limit is " + std::to_string(Limits::unpackedMediaBytes) + ")";
    {
        const MediaBudget conversion;
        MediaBudget::spend(Limits::unpackedMediaBytes / 2);
        {
            // The inner object opens no allowance of its own, and its end gives nothing back: the
            // two halves together leave 0.
            const MediaBudget inner;
            MediaBudget::spend(Limits::unpackedMediaBytes / 2);
        }
        EXPECT_EQ(MediaBudget::left(), 0);
        EXPECT_EQ(errorOf([] { MediaBudget::spend(1); }), exceeded);
    }
    const MediaBudget next(false);
    EXPECT_EQ(MediaBudget::left(), Limits::unpackedMediaBytes);
    EXPECT_FALSE(MediaBudget::used());
    EXPECT_EQ(errorOf([] { MediaBudget::spend(Limits::unpackedMediaBytes + 1); }), exceeded);
}

}  // namespace
}  // namespace trell

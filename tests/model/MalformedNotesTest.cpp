/*
 * Checks isMalformed() on notes at the edges of each range and just past them, and on times that
 * are no finite number.
 */
#include <cmath>
#include <limits>

#include "model/MalformedNotes.h"
#include "support/Testing.h"

namespace trell {
namespace {

TEST(MalformedNotes, AreThoseNoInstrumentCanPlay) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // This int has no positive counterpart, so a range check that negates it would overflow.
    constexpr int lowest = std::numeric_limits<int>::min();
    // A negative start and a length of zero, even negative zero, are accepted, but a length barely
    // below zero is not. NaN compares false with everything, so a plain test for a negative length
    // would let it through.
    const struct {
        Note note;
        bool malformed;
    } cases[] = {
        {{0, 1, 60}, false},
        {{0, 0, 0, 0, 0, 0}, false},
        {{-4, 1, 127, 127, 15, 127}, false},
        {{0, -0.0, 60}, false},
        {{0, 1, 128}, true},
        {{0, 1, -1}, true},
        {{0, 1, lowest}, true},
        {{0, 1, 60, 128}, true},
        {{0, 1, 60, -1}, true},
        {{0, 1, 60, 100, 16}, true},
        {{0, 1, 60, 100, -1}, true},
        {{0, 1, 60, 100, 0, 128}, true},
        {{0, 1, 60, 100, 0, lowest}, true},
        {{nan, 1, 60}, true},
        {{infinity, 1, 60}, true},
        {{0, nan, 60}, true},
        {{0, infinity, 60}, true},
        {{0, -1e-9, 60}, true},
    };
    for (const auto& row : cases) EXPECT_EQ(isMalformed(row.note), row.malformed) << &row - cases;
}

}  // namespace
}  // namespace trell

/*
 * Scales beats to ticks, rounds once, and settles what an integer cannot hold before the cast,
 * since casting NaN, an infinity or a double beyond int64_t is undefined. Positions may be
 * negative; both length functions end in one clamp that keeps them at 1 or more.
 */
#include "formats/logic/write/Ticks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/Numbers.h"
#include "formats/logic/format/Events.h"

namespace trell::LogicWriter {

int64_t tickOf(double beat) {
    const double ticks = roundHalfEven(beat * Logic::Events::ticksPerBeat);
    if (!std::isfinite(ticks)) return 0;
    if (ticks >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (ticks <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(ticks);
}

FineTick fineTickOf(double beat) {
    const double units = roundHalfEven(beat * Logic::Events::ticksPerBeat * Logic::Events::fractionsOfTick);
    if (!std::isfinite(units)) return {};
    if (units >= 9.2e18 || units <= -9.2e18) return {tickOf(beat), 0};
    static_assert(Logic::Events::fractionsOfTick == 1 << 16);
    const auto whole = static_cast<int64_t>(units);
    // The shift floors and the mask gives what is left above it, so a quarter tick before zero,
    // -16384 units, becomes tick -1 with fraction 49152.
    return {whole >> 16, static_cast<uint16_t>(whole & 0xFFFF)};
}

namespace {

// Ticks as a length, at least 1: what is not finite or below the range is 1 too.
int64_t lengthFrom(double ticks) {
    if (!std::isfinite(ticks) || ticks <= -9.2e18) return 1;
    if (ticks >= 9.2e18) return std::numeric_limits<int64_t>::max();
    return std::max<int64_t>(1, static_cast<int64_t>(ticks));
}

}  // namespace

int64_t lengthOf(double beats) { return lengthFrom(roundHalfEven(beats * Logic::Events::ticksPerBeat)); }

int64_t lengthBetween(double start, double end) {
    return lengthFrom(ticksBetween(start, end, Logic::Events::ticksPerBeat));
}

}  // namespace trell::LogicWriter

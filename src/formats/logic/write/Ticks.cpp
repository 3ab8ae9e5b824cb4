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
    return {whole >> 16, static_cast<uint16_t>(whole & 0xFFFF)};
}

int64_t lengthOf(double beats) {
    const double ticks = roundHalfEven(beats * Logic::Events::ticksPerBeat);
    if (!std::isfinite(ticks) || ticks <= -9.2e18) return 1;
    if (ticks >= 9.2e18) return std::numeric_limits<int64_t>::max();
    return std::max<int64_t>(1, static_cast<int64_t>(ticks));
}

int64_t lengthBetween(double start, double end) {
    if (!std::isfinite(start) || !std::isfinite(end)) return lengthOf(end - start);
    // Far enough apart that the difference cannot overflow, and far past anything Logic holds.
    constexpr int64_t far = int64_t{1} << 61;
    const int64_t from = std::clamp(tickOf(start), -far, far), to = std::clamp(tickOf(end), -far, far);
    return std::max<int64_t>(1, to - from);
}

}  // namespace trell::LogicWriter

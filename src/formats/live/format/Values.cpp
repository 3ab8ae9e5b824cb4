/*
 * Packs time signatures into single integers and controller indexes into names, and unpacks both,
 * without any shared state.
 */
#include "formats/live/format/Values.h"

#include <algorithm>
#include <cmath>

#include "base/NumberText.h"

namespace trell::LiveFormat {
namespace {

constexpr int64_t meterStep = 99;
// The largest power of two that an int holds is 2^30.
constexpr int64_t mostDenominatorPower = 30;

}  // namespace

Meter meterOf(int64_t code) {
    const int64_t power = code / meterStep;  // both truncate toward zero, as Live's own reading does
    const int64_t numerator = code % meterStep + 1;
    // A code of -1 gives power 0 but numerator 0, so both are tested.
    if (power < 0 || power > mostDenominatorPower || numerator < 1) return {};
    return {static_cast<int>(numerator), static_cast<int>(int64_t{1} << power)};
}

int64_t meterCode(Meter meter) {
    const int64_t numerator = std::clamp(meter.num, 1, 99);
    const int denominator = meter.den < 2 ? 1 : meter.den;
    // 6/8 gives 99 × 3 + 5 = 302. A numerator above 99 would spill into the next denominator.
    return meterStep * static_cast<int64_t>(std::nearbyint(std::log2(denominator))) + numerator - 1;
}

std::string controllerTargetName(int index) { return std::string(controllerTargetPrefix) + std::to_string(index); }

std::optional<int> controllerTargetIndex(std::string_view name) {
    if (!name.starts_with(controllerTargetPrefix)) return std::nullopt;
    const auto index = parseInteger(name.substr(controllerTargetPrefix.size()));
    // The bound keeps the cast within int.
    if (!index || *index < 0 || *index >= (int64_t{1} << 31)) return std::nullopt;
    return static_cast<int>(*index);
}

}  // namespace trell::LiveFormat

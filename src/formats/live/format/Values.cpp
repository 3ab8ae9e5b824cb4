#include "formats/live/format/Values.h"

#include <bit>

#include "base/NumberText.h"

namespace trell::LiveFormat {
namespace {

constexpr int64_t meterStep = 99;
constexpr int64_t mostDenominatorPower = 30;

}  // namespace

Meter meterOf(int64_t code) {
    const int64_t power = code / meterStep;  // both truncate toward zero, as Live's own reading does
    const int64_t numerator = code % meterStep + 1;
    if (power < 0 || power > mostDenominatorPower || numerator < 1) return {};
    return {static_cast<int>(numerator), static_cast<int>(int64_t{1} << power)};
}

int64_t meterCode(Meter meter) {
    const auto power = static_cast<int64_t>(std::countr_zero(static_cast<unsigned>(meter.den)));
    return meter.num - 1 + meterStep * power;
}

std::string controllerTargetName(int index) { return std::string(controllerTargetPrefix) + std::to_string(index); }

std::optional<int> controllerTargetIndex(std::string_view name) {
    if (!name.starts_with(controllerTargetPrefix)) return std::nullopt;
    const auto index = parseInteger(name.substr(controllerTargetPrefix.size()));
    if (!index || *index < 0 || *index >= (int64_t{1} << 31)) return std::nullopt;
    return static_cast<int>(*index);
}

}  // namespace trell::LiveFormat

// The knobs of Reason's own devices as the translators read and set them: PARM values as numbers, bytes taken as
// signed, positions rounded into a knob's range, and the model's values by name.
#pragma once

#include <string_view>

#include "base/Numbers.h"
#include "devices/stock/reason/Parm.h"
#include "devices/stock/reason/Patches.h"
#include "model/Plugin.h"

namespace trell::ReasonFX {

inline double smallValue(const ParmTable& table, int id, int64_t fallback) {
    return static_cast<double>(smallOr(table, id, fallback));
}

inline int64_t signedByte(int64_t value) { return value > 127 ? value - 256 : value; }

// The nearest knob position, halves to even, within `low` to `high`.
inline int64_t knob(double value, int64_t low = 0, int64_t high = 127) {
    return clampToInteger<int64_t>(roundHalfEven(value), low, high);
}

inline double param(const Stock& stock, std::string_view name, double fallback) {
    return valueOr(stock.params, name, fallback);
}

}  // namespace trell::ReasonFX

// A Reason device's PARM leaf: a table of one-byte parameters and a table of four-byte ones, by parameter number.
#pragma once

#include <map>

#include "base/Bytes.h"

namespace trell::ReasonFX {

using ParmTable = std::map<int, int64_t>;

struct ParmTables {
    ParmTable small;  // 0 to 255
    ParmTable big;    // signed 32-bit
};

namespace ParmLayout {
inline constexpr int64_t smallCount = 5;  // a byte, then that many (number, value) pairs
inline constexpr int64_t smallPairs = 6;
inline constexpr int64_t bigRecord = 5;  // a number byte and a signed 32-bit value
}  // namespace ParmLayout

// Damage ends a table early; a number that comes twice keeps its last value.
ParmTables parmTables(ByteView leaf);

// The value of a parameter number, or `fallback` when the table lacks it.
inline int64_t smallOr(const ParmTable& table, int id, int64_t fallback) {
    const auto found = table.find(id);
    return found == table.end() ? fallback : found->second;
}

}  // namespace trell::ReasonFX

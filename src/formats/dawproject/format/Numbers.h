// Number texts of DAWproject documents and of the round-trip records.
#pragma once

#include <cstddef>
#include <string>

namespace trell::DAWproject {

// Fixed point with `digits` decimals, trailing zeros and point dropped; "0" for what is not finite and for "-0".
std::string fmtNum(double value, int digits = 6);

// The most bytes that `putNum` writes: 309 digits before the point, 17 after it, a sign and the point.
inline constexpr size_t mostNumberBytes = 340;

// `fmtNum`'s text, for 0 to 17 digits, written at `to`, which has room for `mostNumberBytes`; returns its end. Bytes
// past the end may have been written over.
char* putNum(char* to, double value, int digits = 6);

// The number as a document holds it once written with `fmtNum`.
double asWritten(double value, int digits = 6);

// Seventeen significant digits: reads back as the same double.
std::string exactText(double value);

// A finite value, or `fallback`.
inline double finiteOr(double value, double fallback) { return value - value == 0 ? value : fallback; }

}  // namespace trell::DAWproject

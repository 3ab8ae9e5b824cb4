// Number texts of DAWproject documents and of the round-trip records.
#pragma once

#include <string>

namespace trell::DAWproject {

// Fixed point with `digits` decimals, trailing zeros and point dropped; "0" for what is not finite and for "-0".
std::string fmtNum(double value, int digits = 6);

// The number as a document holds it once written with `fmtNum`.
double asWritten(double value, int digits = 6);

// Seventeen significant digits: reads back as the same double.
std::string exactText(double value);

// A finite value, or `fallback`.
inline double finiteOr(double value, double fallback) { return value - value == 0 ? value : fallback; }

}  // namespace trell::DAWproject

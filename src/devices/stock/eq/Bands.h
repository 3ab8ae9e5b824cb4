// What the conversions of Live's and Logic's equalisers share. Equalisers become an `Eq`, not a `Stock`.
#pragma once

#include <span>

#include "devices/stock/Notes.h"
#include "model/Plugin.h"

namespace trell::StockEQ {

using StockFX::Notes;
using StockFX::Warn;

// The Q of the flattest response.
inline constexpr double flatQ = 0.7071;

inline bool isCut(EqBandType type) { return type == EqBandType::highPass || type == EqBandType::lowPass; }
inline bool isShelf(EqBandType type) { return type == EqBandType::lowShelf || type == EqBandType::highShelf; }
inline bool hasGain(EqBandType type) { return isShelf(type) || type == EqBandType::bell; }

// `Notes::clamp`, but an infinite value goes to its end of the range, and what is not a number is always named.
double clampSetting(Notes& notes, double value, double low, double high, std::string_view name);

// Says so when a cut is written with another slope than its own.
void noteSlope(Notes& notes, int slope, int written);

struct CurvePoint {
    double x;
    double y;
};
// A curve's points rise in x. Straight between them, and level after the last.
double interp(std::span<const CurvePoint> curve, double x);
// Straight between them on logarithmic axes, and carried on beyond both ends. There are at least two.
double logLog(std::span<const CurvePoint> curve, double x);

// Whether `b` has the bands of `a`, to about the precision of a 32-bit float.
bool eqClose(const std::optional<Eq>& a, const std::optional<Eq>& b);

}  // namespace trell::StockEQ

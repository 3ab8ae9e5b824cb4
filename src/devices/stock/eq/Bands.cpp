/*
 * Gives the equaliser converters their common tools: clamping that copes with values that are not
 * finite, interpolation in measured curves and a tolerant comparison of two equalisers.
 */
#include "devices/stock/eq/Bands.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace trell::StockEQ {

double clampSetting(Notes& notes, double value, double low, double high, std::string_view name) {
    constexpr double largest = std::numeric_limits<double>::max();
    // A NaN passes through std::clamp unchanged, so it is named here. Infinities become the
    // largest finite double before notes.clamp sees them.
    if (std::isnan(value)) notes.clamped(name);
    return notes.clamp(std::clamp(value, -largest, largest), low, high, name);
}

void noteSlope(Notes& notes, int slope, int written) {
    if (slope != written) notes.approximated(fmt::format("{} dB/oct cut as {} dB/oct", slope, written));
}

double interp(std::span<const CurvePoint> curve, double x) {
    // The first segment whose right end reaches x is used. On the points (3, 1.236) and (6,
    // 1.507), an x of 4.5 gives 1.3715.
    for (size_t i = 1; i < curve.size(); ++i) {
        const CurvePoint &from = curve[i - 1], &to = curve[i];
        if (x <= to.x) return from.y + (x - from.x) * (to.y - from.y) / (to.x - from.x);
    }
    return curve.back().y;
}

double logLog(std::span<const CurvePoint> curve, double x) {
    using std::log;
    // The floor keeps the logarithm defined for zero and negative x.
    const double position = log(std::max(x, 1e-9));
    // The search stops at the last segment, so an x outside the curve continues the slope of the
    // nearest one.
    size_t end = 1;
    while (end + 1 < curve.size() && position > log(curve[end].x)) ++end;
    const CurvePoint &from = curve[end - 1], &to = curve[end];
    return std::exp(log(from.y) + (position - log(from.x)) * (log(to.y) - log(from.y)) / (log(to.x) - log(from.x)));
}

bool eqClose(const std::optional<Eq>& a, const std::optional<Eq>& b) {
    // The tolerance is relative, but at least 1e-5 so that values near zero can match. At 1000 Hz
    // it is 0.01 Hz.
    const auto near = [](double x, double y) { return std::abs(x - y) <= 1e-5 * std::max(std::abs(x), 1.0); };
    const auto sameBand = [&](const EqBand& x, const EqBand& y) {
        return x.type == y.type && x.enabled == y.enabled && x.slope == y.slope && near(x.freq, y.freq) &&
               near(x.gain, y.gain) && near(x.q, y.q);
    };
    return a && b && near(a->outputGain, b->outputGain) && std::ranges::equal(a->bands, b->bands, sameBand);
}

}  // namespace trell::StockEQ

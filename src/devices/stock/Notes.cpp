/*
 * Fits values to a device's limits and choices, records each miss, and passes the records on as
 * warnings at the end.
 */
#include "devices/stock/Notes.h"

#include <fmt/format.h>

#include "devices/stock/Values.h"

namespace trell::StockFX {

double Notes::clamp(double value, double low, double high, std::string_view name) {
    // Grows with the bound: at 20000 a value may be 0.00002 over without a record, at 0 still
    // 1e-9. The result is clamped either way.
    const auto slack = [](double bound) { return std::max(std::abs(bound), 1.0) * 1e-9; };
    value = finiteOr(value, 0);
    if (value < low - slack(low) || value > high + slack(high)) clamped(name);
    return std::min(high, std::max(low, value));
}

int Notes::choose(std::span<const double> entries, double value, std::string_view note) {
    const int index = nearest(entries, value);
    if (std::abs(entries[index] - value) > 1e-6) approximated(note);
    return index;
}

void Notes::report(const Warn& warn, std::string_view device) const {
    for (const std::string& note : approximations_) warn("approximated: " + note);
    if (!clampedNames_.empty()) warn(fmt::format("clamped to {}'s range: {}", device, fmt::join(clampedNames_, ", ")));
}

}  // namespace trell::StockFX

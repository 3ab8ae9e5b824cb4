/*
 * Reads a device's parameters back into neutral values and uses that to invert a scale for which
 * no direct formula is applied. The neutral value is worked out at each grid entry, and the lane's
 * values are then looked up among the results.
 */
#include "devices/stock/automation/LogicParameter.h"

#include <fmt/format.h>

#include "devices/stock/LogicTranslation.h"
#include "devices/stock/PluginSettings.h"
#include "devices/stock/automation/PointFitting.h"

namespace trell::StockAuto {

std::vector<double> savedParams(const Plugin& plugin, const StockFX::LogicDevice& device) {
    if (!plugin.state || plugin.stateExt != StockFX::pstExt) return {};
    return StockEQ::pstFloats(*plugin.state, device.id).value_or(std::vector<double>());
}

// Works on a copy, so the other parameters keep their saved settings and calls do not affect one
// another. A key that the reader does not set comes back as 0.
double LogicParameter::neutralAt(std::string_view key, double raw) const {
    std::vector<double> changed = params;
    changed.at(entry.idx) = raw;
    return valueOf(StockFX::stockFromLogic(device.key(), changed), key);
}

// The range must not be empty. The value itself is left as it is; the ends count as inside, with a
// little tolerance, so from 20 to 20000 a value of 20000 raises no note.
void LogicParameter::noteRange(double value, std::span<const double> range, std::string_view key, Flag& flag) const {
    const double low = range.front();
    const double high = range.back();
    if (value < low - tol(low) || value > high + tol(high)) {
        flag.keep(fmt::format("clamped to {}'s lane range ({:g} to {:g}): {}", device.name, low, high, key));
    }
}

AutomationPtr LogicParameter::invLane(const Automation& lane, std::string_view key, Flag& flag) const {
    std::vector<double> values;
    // The device's reader runs here, once per grid entry, and not again for the points of the
    // lane.
    for (const double raw : entry.grid) values.push_back(neutralAt(key, raw));
    const auto through = [&](auto laneValueOf) {
        return [&, laneValueOf](double value) {
            noteRange(value, values, key, flag);
            return laneValueOf(values, value);
        };
    };
    return mappedLane(lane, lane.target, through(steppedLaneValue), through(smoothLaneValue));
}

}  // namespace trell::StockAuto

// One automatable parameter of a Logic device, among the settings of the others.
#pragma once

#include "devices/stock/LogicDevice.h"
#include "devices/stock/automation/LogicLane.h"
#include "devices/stock/automation/StockLane.h"

namespace trell::StockAuto {

// The parameter vector that a plug-in read from Logic was saved with. Empty when there is none.
std::vector<double> savedParams(const Plugin& plugin, const StockFX::LogicDevice& device);

struct LogicParameter {
    const StockFX::LogicDevice& device;
    const LogicLane& entry;
    std::vector<double> params;  // holds the entry's index

    // What the device's reader makes of the key when the parameter has this raw value.
    double neutralAt(std::string_view key, double raw) const;

    // Says in the flag when the value lies outside `range`, which is given by its first and last entries.
    void noteRange(double value, std::span<const double> range, std::string_view key, Flag& flag) const;

    // The neutral lane in lane values, found by inverting `neutralAt` over the grid.
    AutomationPtr invLane(const Automation& lane, std::string_view key, Flag& flag) const;
};

}  // namespace trell::StockAuto

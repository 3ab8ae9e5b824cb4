// Logic's built-in devices to and from `Stock`. PluginSettings.h packs and unpacks their parameter vectors.
#pragma once

#include "devices/stock/Translator.h"

namespace trell::StockFX {

// None for an empty vector, or a key that is not in the registry.
std::optional<Stock> stockFromLogic(int64_t key, std::span<const double> values, const Warn& warn = {});

// The device to write: the stock's target or else its source, if of its kind, else one chosen by kind.
const LogicDevice& logicDevice(const Stock& stock);

// The whole parameter vector that makes the device play the stock.
std::vector<double> logicParams(const Stock& stock, const LogicDevice& device, const Warn& warn, double bpm);

struct LogicSettings {
    const LogicDevice& device;
    std::vector<double> values;
};
// For a plug-in that has a stock. Its own Logic settings are kept for as long as they still describe that stock.
LogicSettings logicParamsFor(const Plugin& plugin, const Warn& warn, double bpm);

}  // namespace trell::StockFX

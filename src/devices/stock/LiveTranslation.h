// Live's built-in devices to and from `Stock`.
#pragma once

#include "devices/stock/LiveCatalogue.h"
#include "devices/stock/Translator.h"

namespace trell::StockFX {

// None for a class that is in neither `liveKind` nor `liveLegacy`.
std::optional<Stock> stockFromLive(std::string_view deviceClass, const ParameterReader& read, const Warn& warn,
                                   double sampleRate);

// The value under the key of the stock that `stockFromLive` gives, 0 when it gives none or the stock has no such key,
// without making the stock: for automation, which asks for one value at each point. Nothing is reported.
double stockValueFromLive(std::string_view deviceClass, const ParameterReader& read, std::string_view key,
                          double sampleRate);

// The settings that make a device of the class (see `liveTag`) play the stock. Empty for an unknown class.
LiveValues liveValues(const Stock& stock, std::string_view deviceClass, const Warn& warn, const LiveContext& context);

}  // namespace trell::StockFX

// Live's built-in devices to and from `Stock`.
#pragma once

#include "devices/stock/LiveCatalogue.h"
#include "devices/stock/Translator.h"

namespace trell::StockFX {

// None for a class that is in neither `liveKind` nor `liveLegacy`.
std::optional<Stock> stockFromLive(std::string_view deviceClass, const ParameterReader& read, const Warn& warn,
                                   double sampleRate);

// The settings that make a device of the class (see `liveTag`) play the stock. Empty for an unknown class.
LiveValues liveValues(const Stock& stock, std::string_view deviceClass, const Warn& warn, const LiveContext& context);

}  // namespace trell::StockFX

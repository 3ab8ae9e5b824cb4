// The devices of older Live versions, restated as the devices that replaced them.
#pragma once

#include "devices/stock/Translator.h"

namespace trell::StockFX {

// The settings of a class in `liveLegacy`, by the names and in the units of its successor. Empty for any other class.
Params legacyValues(std::string_view olderClass, const LiveSource& older);

}  // namespace trell::StockFX

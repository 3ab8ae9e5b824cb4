// Noise gates: Live's Gate and Logic's Noise Gate.
#pragma once

#include "devices/stock/Translator.h"

namespace trell::StockFX {

FromLive gateFromLive;
ToLive gateLiveValues;

FromLogic gateFromLogic;
ToLogic gateLogicParams;

}  // namespace trell::StockFX

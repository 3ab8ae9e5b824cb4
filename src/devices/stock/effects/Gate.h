// Noise gates: Live's Gate and Logic's Noise Gate.
#pragma once

#include "devices/stock/Translator.h"

namespace trell::StockFX {

namespace GateSlot {
inline constexpr size_t threshold = 0, hysteresis = 1, reduction = 2, attack = 3, hold = 4, release = 5, lookahead = 8,
                        keyFilter = 12, duck = 13;
}

FromLive gateFromLive;
ToLive gateLiveValues;

FromLogic gateFromLogic;
ToLogic gateLogicParams;

}  // namespace trell::StockFX

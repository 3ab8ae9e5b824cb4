// Gain, polarity and balance: Live's Utility and Logic's Gain.
#pragma once

#include "devices/stock/Translator.h"

namespace trell::StockFX {

namespace GainSlot {
inline constexpr size_t gainCopy = 0, balance = 2, gain = 4, invertLeft = 5, invertRight = 6, swap = 7, mono = 8;
}

FromLive gainFromLive;
ToLive gainLiveValues;

FromLogic gainFromLogic;
ToLogic gainLogicParams;

}  // namespace trell::StockFX

// Bit depth and sample rate reduction: Live's Redux and Logic's Bitcrusher.
#pragma once

#include "devices/stock/Translator.h"

namespace trell::StockFX {

namespace BitcrusherSlot {
inline constexpr size_t drive = 0, clipLevel = 1, clipMode = 2, bits = 3, downsample = 4, mix = 5;
}

FromLive bitcrusherFromLive;
ToLive bitcrusherLiveValues;

FromLogic bitcrusherFromLogic;
ToLogic bitcrusherLogicParams;

}  // namespace trell::StockFX

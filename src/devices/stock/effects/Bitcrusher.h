// Bit depth and sample rate reduction: Live's Redux and Logic's Bitcrusher.
#pragma once

#include "devices/stock/Translator.h"

namespace trell::StockFX {

FromLive bitcrusherFromLive;
ToLive bitcrusherLiveValues;

FromLogic bitcrusherFromLogic;
ToLogic bitcrusherLogicParams;

}  // namespace trell::StockFX

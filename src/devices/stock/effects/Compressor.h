// Compressors: Live's Compressor and Glue Compressor, and Logic's Compressor.
#pragma once

#include "devices/stock/Translator.h"

namespace trell::StockFX {

// What Live stores for an infinite ratio: one step below the largest 32-bit float.
inline constexpr double liveRatioInf = 3.4028232635611926e38;

FromLive compressorFromLive, glueFromLive;
ToLive compressorLiveValues, glueLiveValues;

FromLogic compressorFromLogic;
ToLogic compressorLogicParams;

}  // namespace trell::StockFX

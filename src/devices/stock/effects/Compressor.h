// Compressors: Live's Compressor and Glue Compressor, and Logic's Compressor.
#pragma once

#include "devices/stock/Translator.h"

namespace trell::StockFX {

// What Live stores for an infinite ratio: one step below the largest 32-bit float.
inline constexpr double liveRatioInf = 3.4028232635611926e38;

namespace CompressorSlot {
inline constexpr size_t threshold = 0, ratio = 1, attack = 2, release = 3, makeup = 4, knee = 5, rms = 6, autoGain = 7,
                        distortion = 8, circuit = 9, limiterThreshold = 11, limiter = 12, autoRelease = 13,
                        sideChainFilter = 15, mix = 24, inputGain = 26, outputGain = 27;
}

FromLive compressorFromLive, glueFromLive;
ToLive compressorLiveValues, glueLiveValues;

FromLogic compressorFromLogic;
ToLogic compressorLogicParams;

}  // namespace trell::StockFX

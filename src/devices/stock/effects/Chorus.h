// The kind "chorus": Live's Chorus-Ensemble, and Logic's Chorus and Ensemble.
#pragma once

#include "devices/stock/Translator.h"

namespace trell::StockFX {

namespace ChorusSlot {
inline constexpr size_t mix = 0, intensity = 1, rate = 2;
}

namespace EnsembleSlot {
inline constexpr size_t mix = 0, volume = 1, voices = 2, rate = 3, intensity = 4, spread = 10, alwaysOn = 11;
}

FromLive chorusFromLive;
ToLive chorusLiveValues;

FromLogic chorusFromLogic, ensembleFromLogic;
ToLogic chorusLogicParams, ensembleLogicParams;

}  // namespace trell::StockFX

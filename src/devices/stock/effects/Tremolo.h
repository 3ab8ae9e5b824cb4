// The kind "tremolo": Live's Auto Pan-Tremolo and Logic's Tremolo.
#pragma once

#include "devices/stock/Translator.h"

namespace trell::StockFX {

// The rate is in Hz, or else negative and the code of a synced rate.
namespace TremoloSlot {
inline constexpr size_t depth = 0, rate = 1, symmetry = 2, smoothing = 3, phase = 4, offset = 6, sync = 8;
}

FromLive tremoloFromLive;
ToLive tremoloLiveValues;

FromLogic tremoloFromLogic;
ToLogic tremoloLogicParams;

}  // namespace trell::StockFX

// Limiters: Live's Limiter, and Logic's Limiter and Adaptive Limiter.
#pragma once

#include "devices/stock/Translator.h"

namespace trell::StockFX {

namespace LimiterSlot {
inline constexpr size_t gain = 0, lookahead = 1, softKnee = 2, release = 3, output = 4, truePeak = 6, precisionMode = 7;
}

namespace AdaptiveLimiterSlot {
inline constexpr size_t inputScale = 0, gain = 1, ceiling = 2, lookahead = 4, truePeak = 8;
}

FromLive limiterFromLive;
ToLive limiterLiveValues;

FromLogic limiterFromLogic, adaptiveLimiterFromLogic;
ToLogic limiterLogicParams, adaptiveLimiterLogicParams;

}  // namespace trell::StockFX

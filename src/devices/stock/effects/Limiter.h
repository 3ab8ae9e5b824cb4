// Limiters: Live's Limiter, and Logic's Limiter and Adaptive Limiter.
#pragma once

#include "devices/stock/Translator.h"

namespace trell::StockFX {

FromLive limiterFromLive;
ToLive limiterLiveValues;

FromLogic limiterFromLogic, adaptiveLimiterFromLogic;
ToLogic limiterLogicParams, adaptiveLimiterLogicParams;

}  // namespace trell::StockFX

// Two-sided delays: Live's Delay and Echo, and Logic's Stereo Delay.
#pragma once

#include "devices/stock/Translator.h"

namespace trell::StockFX {

FromLive delayFromLive, echoFromLive;
ToLive delayLiveValues, echoLiveValues;

FromLogic stereoDelayFromLogic;
ToLogic stereoDelayLogicParams;

}  // namespace trell::StockFX

// Gain, polarity and balance: Live's Utility and Logic's Gain.
#pragma once

#include "devices/stock/Translator.h"

namespace trell::StockFX {

FromLive gainFromLive;
ToLive gainLiveValues;

FromLogic gainFromLogic;
ToLogic gainLogicParams;

}  // namespace trell::StockFX

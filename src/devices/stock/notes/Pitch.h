// Transposition of a window of keys: Live's Pitch, Logic's Transposer and Reason's Note Tool.
#pragma once

#include "devices/stock/Translator.h"

namespace trell::StockFX {

FromLive pitchFromLive;
ToLive pitchLiveValues;

FromLogic transposerFromLogic;
ToLogic transposerLogicParams;

ReasonValues reasonNoteToolProps(const Stock& stock, const Warn& warn);

}  // namespace trell::StockFX

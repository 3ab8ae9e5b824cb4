// Voices added to every note: Live's Chord and Logic's Chord Trigger.
#pragma once

#include "devices/stock/Translator.h"

namespace trell::StockFX {

FromLive chordFromLive;
ToLive chordLiveValues;

FromLogic chordTrigFromLogic;
ToLogic chordTrigLogicParams;

}  // namespace trell::StockFX

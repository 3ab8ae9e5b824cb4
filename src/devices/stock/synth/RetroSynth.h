// Logic's Retro Synth, of the kind "synth". Its four engines are all written as the Analog one.
#pragma once

#include "devices/stock/Translator.h"

namespace trell::StockSynth {

StockFX::FromLogic synthFromLogic;
StockFX::ToLogic synthLogicParams;

}  // namespace trell::StockSynth

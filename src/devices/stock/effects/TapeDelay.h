// Logic's Tape Delay and its simpler variant, the Echo. They are of the kind "delay", with both sides alike.
#pragma once

#include "devices/stock/Translator.h"

namespace trell::StockFX {

namespace TapeDelaySlot {
inline constexpr size_t feedback = 3, highCut = 4, lowCut = 5, sync = 6, note = 7, deviation = 8, flutterDepth = 11,
                        lfoDepth = 13, tempo = 15, echoTime = 16, echoFeedback = 17, dry = 19, wet = 20, time = 22,
                        last = 24;
}

FromLogic tapeDelayFromLogic, echoFromLogic;
ToLogic tapeDelayLogicParams, echoLogicParams;

}  // namespace trell::StockFX

// Two-sided delays: Live's Delay and Echo, and Logic's Stereo Delay.
#pragma once

#include "devices/stock/Translator.h"

namespace trell::StockFX {

namespace StereoDelaySlot {
// Indices into Logic's parameter vector. Slots 11 to 14, the note and deviation of each side,
// stand in the sides table of Delay.cpp. The older cut slots count only if the vector lacks
// lowCutRight.
inline constexpr size_t mixLeft = 0, mixRight = 1, timeLeft = 2, timeRight = 3, feedbackLeft = 4, feedbackRight = 5,
                        crossfeedLeft = 6, crossfeedRight = 7, olderHighCut = 8, olderLowCut = 9, sync = 10,
                        highCutLeft = 22, lowCutLeft = 23, highCutRight = 24, lowCutRight = 25, link = 26;
}

FromLive delayFromLive, echoFromLive;
ToLive delayLiveValues, echoLiveValues;

FromLogic stereoDelayFromLogic;
ToLogic stereoDelayLogicParams;

}  // namespace trell::StockFX

// The kind "drive": Live's Overdrive and Saturator, and Logic's Overdrive, Distortion and Clip Distortion.
// The neutral drive is the gain into the shaper, and the neutral output the gain after it.
#pragma once

#include "devices/stock/Translator.h"

namespace trell::StockFX {

// Of the Distortion too.
namespace OverdriveSlot {
inline constexpr size_t drive = 0, tone = 1, output = 2, levelCompensation = 3;
}

namespace ClipDistortionSlot {
inline constexpr size_t drive = 0, highPass = 1, symmetry = 2, mix = 3, clipFilter = 4, lowPass = 5, highShelf = 6,
                        inputGain = 8, output = 9;
}

FromLive overdriveFromLive, saturatorFromLive;
ToLive overdriveLiveValues, saturatorLiveValues;

FromLogic overdriveFromLogic, clipDistortionFromLogic;
ToLogic overdriveLogicParams, clipDistortionLogicParams;

}  // namespace trell::StockFX

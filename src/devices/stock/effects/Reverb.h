// The kind "reverb": Live's Reverb, and Logic's ChromaVerb and SilverVerb.
#pragma once

#include "devices/stock/Translator.h"

namespace trell::StockFX {

namespace ChromaVerbSlot {
// Positions in Logic's parameter list, used for both reading and writing. The gaps are slots that
// the conversion does not touch, so the numbers must not be closed up.
inline constexpr size_t dry = 0, wet = 1, predelay = 3, predelaySync = 4, decay = 5, decaySync = 6, size = 8,
                        density = 9, width = 12, freeze = 15, modDepth = 18, modRate = 19, lowDampFreq = 23,
                        lowDampRatio = 24, highDampFreq = 32, highDampRatio = 33, eqOn = 36, lowCutOn = 37, lowCut = 38,
                        highCutOn = 57, highCut = 58;
}

namespace SilverVerbSlot {
// Not all settings hold the later slots: wet and modOn are tested with holds() before use.
inline constexpr size_t mix = 0, predelay = 1, room = 3, highCut = 4, lowCut = 5, density = 6, modRate = 7,
                        modDepth = 8, dry = 10, wet = 11, modOn = 12;
}

FromLive reverbFromLive;
ToLive reverbLiveValues;

FromLogic chromaVerbFromLogic, silverVerbFromLogic;
ToLogic chromaVerbLogicParams, silverVerbLogicParams;

}  // namespace trell::StockFX

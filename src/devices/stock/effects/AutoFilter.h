// The kind "autofilter": Live's Auto Filter and Logic's AutoFilter.
#pragma once

#include "devices/stock/Translator.h"

namespace trell::StockFX {

namespace AutoFilterSlot {
// Indices into Logic's parameter vector. The writer switches on every slot from firstSectionOn to
// lastSectionOn in one loop, and envelopeOn and lfoOn have to stay inside that range because
// nothing else there sets them.
inline constexpr size_t drive = 0, outputDistortion = 1, cutoff = 2, resonance = 3, filter = 5, olderLfoRate = 6,
                        lfoPhase = 9, lfoWave = 10, lfoAmount = 12, attack = 16, release = 19, envelopeAmount = 20,
                        output = 22, lfoSync = 24, lfoSyncedRate = 25, dry = 27, lfoRate = 31, firstSectionOn = 33,
                        envelopeOn = 34, lfoOn = 35, lastSectionOn = 36;
}

FromLive autoFilterFromLive;
ToLive autoFilterLiveValues;

FromLogic autoFilterFromLogic;
ToLogic autoFilterLogicParams;

}  // namespace trell::StockFX

// The kind "phaser": Live's Phaser-Flanger, and Logic's Phaser, Microphaser and Flanger.
#pragma once

#include "devices/stock/Translator.h"

namespace trell::StockFX {

// The Microphaser has an intensity in place of the sweep.
namespace PhaserSlot {
inline constexpr size_t rate = 0, feedback = 3, sweepFloor = 4, sweepCeiling = 5, stages = 6, phase = 8, mix = 9,
                        intensity = 15, sync = 18;
}

namespace FlangerSlot {
inline constexpr size_t mix = 0, intensity = 1, rate = 2, feedback = 3, sync = 4;
}

FromLive phaserFromLive;
ToLive phaserLiveValues;

FromLogic phaserFromLogic, microphaserFromLogic, flangerFromLogic;
ToLogic phaserLogicParams, microphaserLogicParams, flangerLogicParams;

}  // namespace trell::StockFX

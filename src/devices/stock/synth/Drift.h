// Live's Drift, of the kind "synth".
#pragma once

#include "devices/stock/Translator.h"

namespace trell::StockSynth {

StockFX::FromLive synthFromLive;
// A path that begins with "=" names an element that holds its value itself and cannot be automated.
StockFX::ToLive synthLiveValues;

// The codes and measured constants that both directions use.
namespace Drift {

inline constexpr int osc1Sine = 0, osc1Triangle = 1, osc1SharkTooth = 2, osc1Saturated = 3, osc1Saw = 4, osc1Pulse = 5,
                     osc1Rectangle = 6;
inline constexpr int osc2Sine = 0, osc2Triangle = 1, osc2Saturated = 2, osc2Saw = 3, osc2Rectangle = 4;
inline constexpr int envelope2Source = 1, lfoSource = 2;
inline constexpr int polyMode = 0, monoMode = 1, stereoMode = 2, unisonMode = 3;
inline constexpr int lfoInHertz = 0, lfoAsRatio = 1, lfoInSeconds = 2, lfoSynced = 3;

inline constexpr double voiceCounts[] = {4, 8, 16, 24, 32};

inline constexpr double highPassRatio = 0.71;  // the cutoff as heard, over the knob
inline constexpr double fallRatio = 1.0 / 3;   // the same for decay and release times
inline constexpr double glideRatio = 0.29;     // and for the glide time
inline constexpr double fullVibrato = 24;      // semitones

// A sine on oscillator 2, at the pitch of oscillator 1, plays the neutral sine level. It adds to the fundamental, at a
// phase with this cosine, and with a gain relative to a saw's.
inline constexpr double sinePhaseCosine = 0.3746065934486539, sineGain = 1.621;
// What passing the low-pass does to the level of an oscillator.
inline double filterGain(int filterType) { return filterType == 0 ? 1.537 : 1.326; }

}  // namespace Drift

}  // namespace trell::StockSynth

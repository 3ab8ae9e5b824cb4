// Logic's ChromaGlow, of the kind "drive". Its drive knob, 0 to 100, adds measured gains that depend on the model.
#pragma once

#include "devices/stock/Translator.h"

namespace trell::StockFX {

namespace ChromaGlowSlot {
inline constexpr size_t model = 1, input = 7, output = 8, mix = 9, drive = 10, highCutOn = 12, highCutSlope = 13,
                        highCutPosition = 14, highCut = 15, highCutResonance = 16, lowCutOn = 17, bypassBelowOn = 22;
}

inline constexpr double glowOverallStep = 5;  // of the knob, between measurements of the overall gain

// The saturation model of a parameter vector.
int glowModel(std::span<const double> values);
// Logic plays the input and output levels to a tenth of a dB.
double glowLevel(double stored);

// In dB: the gain before the saturating stage, the overall gain, and the gain after that stage.
double glowPre(double knob, int model);
double glowSSGain(double knob, int model);
inline double glowPost(double knob, int model) { return glowSSGain(knob, model) - glowPre(knob, model); }

struct GlowPoint {
    double knob;
    double decibels;
};
// The corners of `glowPre`. Empty for a model on which it is a straight line.
std::span<const GlowPoint> glowPreTab(int model);

FromLogic chromaGlowFromLogic;
ToLogic chromaGlowLogicParams;

}  // namespace trell::StockFX

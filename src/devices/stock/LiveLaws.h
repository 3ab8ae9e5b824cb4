// Measured laws between the controls of Live's devices and what is heard.
#pragma once

#include <numbers>
#include <optional>

namespace trell::StockFX {

// The Delay's Dry/Wet control is curved; the neutral mix is the plain wet fraction.
double delayMixFromLive(double dryWet);
double liveDelayDryWet(double mix);

// A synced time of the Echo.
struct EchoSync {
    enum Mode { straight, triplet, dotted, inSixteenths };

    int mode = straight;
    int division = -2;   // a straight note lasts 2^division whole notes
    int sixteenths = 4;  // used by the last mode alone
    double offset = 0;   // relative to the length

    bool operator==(const EchoSync&) const = default;
};
double echoBeats(int mode, double division, double sixteenths);
// The setting that has this length.
std::optional<EchoSync> echoSync(double beats);
// The setting that reaches this length with the smallest offset.
std::optional<EchoSync> echoSyncOffset(double beats);

// The Reverb crossfades with equal power, and has a gain on its wet side. All levels are linear.
struct ReverbLevels {
    double dry;
    double wet;
};
struct ReverbMix {
    double fraction;
    double gain;
    double error;  // dB by which the wanted levels are missed
};
ReverbLevels reverbLevelsFromLive(double fraction, double gain);
ReverbMix liveReverbMix(double dry, double wet);

// A square tremolo lifts its loud half by 1 + tremoloLift × amount.
inline constexpr double tremoloLift = std::numbers::sqrt2 - 1;
double tremoloSquareAmount(double depth);
double tremoloSquareDepth(double amount);

}  // namespace trell::StockFX

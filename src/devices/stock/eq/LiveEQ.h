// Live's EQ Eight to and from `Eq`, and its EQ Three to one.
#pragma once

#include "devices/stock/eq/Bands.h"

namespace trell::StockEQ {

inline constexpr std::string_view eq8PluginID = "live.Eq8";
inline constexpr size_t eq8BandCount = 8;

// The defaults of these records are what Live takes for a setting that a set leaves out.
struct Eq8Band {
    bool on = true;
    int mode = 3;        // a bell
    double freq = 1000;  // Hz
    double gain = 0;     // dB, before the scale
    double q = 0.7071067691;
};

struct Eq8Settings {
    std::vector<Eq8Band> bands;  // of the first channel
    double globalGain = 0;       // dB
    double scale = 1;            // multiplies the bands' gains
    bool adaptiveQ = true;
    int stereoMode = 0;  // any other is L/R or M/S
};

struct Eq3Settings {
    struct Band {
        double gain = 1;  // linear
        bool on = true;
    };

    Band low, mid, high;
    double lowCrossover = 250;  // Hz
    double highCrossover = 2500;
};

Eq eqFromEq8(const Eq8Settings& settings, const Warn& warn = {});
// At most eight bands, in stereo and without adaptive Q.
Eq8Settings eq8Values(const Eq& eq, const Warn& warn);

// EQ Three is a crossover isolator, which two shelves and a bell only approximate.
Eq eqFromEq3(const Eq3Settings& settings, const Warn& warn = {});

// The Q that a shelf has for a setting of its control, and the inverse. Measured.
double eq8ShelfQ(double setting);
double eq8ShelfSetting(double q);
// By how much Adaptive Q narrows a bell of this gain in dB.
double eq8AdaptiveFactor(double gain);

}  // namespace trell::StockEQ

/*
 * Turns the settings of Renoise's equalizers, and of the older filter when it is set to a shelf,
 * into lists of neutral EQ bands. isEq decides whether a device belongs here and eq picks the
 * translation; each one builds its bands through `band`, which rounds the values and switches off
 * bands without gain.
 */
#include "base/Interpolation.h"
#include "devices/stock/eq/Bands.h"
#include "tracker/effects/RenoiseFX.h"
#include "tracker/effects/Settings.h"

namespace trell::RenoiseFX {
namespace {

// The older filter's types that are shelves.
constexpr int highShelfType = 1;
constexpr int lowShelfType = 4;

// The mixer EQ as measured: its shelves move with their gain.
constexpr Knot lowShelfHz[] = {{-18, 338}, {-12, 420}, {-6, 288}, {6, 40}, {12, 90}, {18, 197}};
// Looked up by gain in dB: a boost of 12 puts this shelf at 7530 Hz, a cut of 12 at 5408 Hz.
constexpr Knot highShelfHz[] = {{-18, 4004}, {-12, 5408}, {-6, 10436}, {6, 14810}, {12, 7530}, {18, 3761}};
constexpr Knot bellQ[] = {{0, 0.26}, {0.5, 0.4}, {1, 0.76}};

// A flat band stays in the list but is disabled, so the number of bands does not depend on the
// gains.
EqBand band(EqBandType type, double hertz, double gain, double q = StockEQ::flatQ) {
    return {.type = type, .freq = r9(hertz), .gain = r9(gain), .q = r9(q), .enabled = std::abs(r9(gain)) > negligible};
}

Eq mixerEq(const Settings& v) {
    const double low = r9(v("LowGain", 0));
    const double high = r9(v("HiGain", 0));
    // The position is squared, which gives 400 Hz at 0, 1480 Hz at 0.6 and 3400 Hz at 1.
    const double middle = clamp01(v("MidFreq", 0.6));
    return {
        {band(EqBandType::lowShelf, interpolate(lowShelfHz, low), low),
         band(EqBandType::bell, middle * (middle * 3000) + 400, v("MidGain", 0), interpolate(bellQ, v("MidQ", 0.5))),
         band(EqBandType::highShelf, interpolate(highShelfHz, high), high)}};
}

double qOfOctaves(double octaves) {
    // Two octaves give a ratio of 4 and a Q of 2 / 3. The lower bound keeps the ratio above 1, as
    // zero octaves would divide by zero.
    const double ratio = std::exp2(std::clamp(octaves, 0.0001, 4.0));
    return std::sqrt(ratio) / (ratio - 1);
}

Eq bandEq(const Settings& v, int count) {
    Eq result;
    for (int index = 0; index < count; ++index) {
        const std::string number = std::to_string(index);
        const auto type = index == 0           ? EqBandType::lowShelf
                          : index == count - 1 ? EqBandType::highShelf
                                               : EqBandType::bell;
        const double q = type == EqBandType::bell ? qOfOctaves(v("BandWidth" + number, 2)) : StockEQ::flatQ;
        result.bands.push_back(band(type, v("Frequency" + number, 1000), v("Gain" + number, 0), q));
    }
    return result;
}

Eq shelfFilter(const Settings& v) {
    // Any type but the low shelf counts as a high shelf, so isEq must have accepted the device.
    const auto type = v.selector("Type") == lowShelfType ? EqBandType::lowShelf : EqBandType::highShelf;
    return {{band(type, v.filterHz(), std::clamp(v("Gain", -60), -60.0, 0.0))}};
}

}  // namespace

bool isEq(const Device& device) {
    const Settings v(device);
    if (v.is("Filter3Device")) return v.selector("Type") == highShelfType || v.selector("Type") == lowShelfType;
    return deviceType(device.type)->kind == "eq";
}

Eq eq(const Device& device) {
    const Settings v(device);
    if (v.is("MixerEqDevice")) return mixerEq(v);
    if (v.is("Filter3Device")) return shelfFilter(v);
    // Whatever is not matched above is read as ten bands, so callers must ask isEq first.
    return bandEq(v, v.is("Eq5Device") ? 5 : 10);
}

}  // namespace trell::RenoiseFX

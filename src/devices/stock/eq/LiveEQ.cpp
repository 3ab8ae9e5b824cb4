/*
 * Reads and writes EQ Eight as an `Eq`, and reduces EQ Three to three bands. Writing goes in a
 * fixed order: the bands that fit are selected, one scale is derived from the gains of those
 * bands, and then each band is written against that scale. Reading applies the scale and Adaptive
 * Q to the bands, so an `Eq` holds effective gains and Qs.
 */
#include "devices/stock/eq/LiveEQ.h"

#include <fmt/format.h>

#include "base/Collections.h"
#include "devices/stock/Values.h"
#include "model/BuiltInDevices.h"

namespace trell::StockEQ {
namespace {

using enum EqBandType;

constexpr int gentleSlope = 12, steepSlope = 48;
constexpr double largestGain = 15, largestScale = 2;

// The comparison covers type and slope together, which is how writeBand finds the number of a
// mode.
struct Eq8Mode {
    EqBandType type;
    int slope = gentleSlope;

    bool operator==(const Eq8Mode&) const = default;
};
// The position in this array is the stored mode number, so the order must not change. Number 3 is
// the plain bell, the default of Eq8Band.
constexpr std::array<Eq8Mode, 8> eq8Modes{
    {{highPass, steepSlope}, {highPass}, {lowShelf}, {bell}, {notch}, {highShelf}, {lowPass}, {lowPass, steepSlope}}};

// Setting on the left, resulting Q on the right. Both columns must rise, because eq8ShelfSetting
// swaps them to read the table backwards.
constexpr std::array<CurvePoint, 10> shelfQBySetting{{{0.3, 0.4801},
                                                      {0.5, 0.6063},
                                                      {0.71, 0.7084},
                                                      {1.0, 0.8187},
                                                      {1.5, 0.9607},
                                                      {2.0, 1.0675},
                                                      {3.0, 1.2247},
                                                      {5.0, 1.4308},
                                                      {10.0, 1.7196},
                                                      {18.0, 1.9694}}};

EqBand readBand(const Eq8Band& band, const Eq8Settings& settings) {
    // A mode number outside the table is read as a bell.
    const Eq8Mode mode = band.mode >= 0 && band.mode < std::ssize(eq8Modes) ? eq8Modes[band.mode] : Eq8Mode{bell};
    const double gain = hasGain(mode.type) ? settings.scale * band.gain : 0;
    double q = isShelf(mode.type) ? eq8ShelfQ(band.q) : band.q;
    // The factor depends on the gain after scaling. A flat bell has to be left out, since the
    // formula gives about 0.51 at 0 dB and would halve its Q.
    if (mode.type == bell && settings.adaptiveQ && gain != 0) q *= eq8AdaptiveFactor(gain);
    return {mode.type, band.freq, gain, q, band.on, mode.slope};
}

// The bands that fit, in their order. Those that are switched off give way first.
std::vector<EqBand> selectBands(const Eq& eq, const Warn& warn) {
    std::vector<EqBand> bands = eq.bands;
    // Only a band-pass that is switched on is worth a warning, but all of them are removed,
    // because eq8Modes has no entry for them.
    if (std::ranges::any_of(bands, [](const EqBand& band) { return band.type == bandPass && band.enabled; })) {
        warn("band-pass band(s) left out (EQ Eight has none)");
    }
    std::erase_if(bands, [](const EqBand& band) { return band.type == bandPass; });

    const size_t enabled = std::ranges::count_if(bands, &EqBand::enabled);
    if (enabled > eq8BandCount) warn(fmt::format("{} band(s) left out (EQ Eight has 8)", enabled - eq8BandCount));
    // The places are divided before the walk, so a late enabled band cannot lose its place to an
    // earlier disabled one. With 6 enabled and 5 disabled bands, all 6 stay and the first 2
    // disabled ones fill the rest.
    size_t placesForEnabled = std::min(enabled, eq8BandCount);
    size_t placesForDisabled = eq8BandCount - placesForEnabled;
    std::vector<EqBand> kept;
    for (const EqBand& band : bands) {
        size_t& places = band.enabled ? placesForEnabled : placesForDisabled;
        if (places == 0) continue;
        --places;
        kept.push_back(band);
    }
    return kept;
}

// The scale extends the range of the gains.
double scaleFor(const std::vector<EqBand>& bands) {
    // Starting from 15 keeps the scale at 1 or more. A largest gain of 20 dB gives 1.33, and
    // anything above 30 dB stops at 2, after which writeBand clamps the gain.
    double largest = largestGain;
    for (const EqBand& band : bands) {
        if (hasGain(band.type)) largest = std::max(largest, std::abs(band.gain));
    }
    return std::min(largest / largestGain, largestScale);
}

Eq8Band writeBand(const EqBand& band, double scale, Notes& notes) {
    // Band-passes must be gone by now: the search below would not find one and would give 8, which
    // is no mode.
    Eq8Mode mode{band.type};
    if (isCut(band.type)) {
        // The dividing line is 30 dB per octave, so a cut of 24 is written as 12 and one of 36 as
        // 48. noteSlope records the difference.
        if (band.slope > (gentleSlope + steepSlope) / 2) mode.slope = steepSlope;
        noteSlope(notes, band.slope, mode.slope);
    }
    return {
        .on = band.enabled,
        .mode = static_cast<int>(std::ranges::find(eq8Modes, mode) - eq8Modes.begin()),
        .freq = clampSetting(notes, band.freq, 10, 22000, "frequency"),
        .gain = hasGain(band.type) ? clampSetting(notes, band.gain / scale, -largestGain, largestGain, "gain") : 0,
        .q = clampSetting(notes, isShelf(band.type) ? eq8ShelfSetting(band.q) : band.q, 0.1, 18, "Q"),
    };
}

}  // namespace

double eq8ShelfQ(double setting) { return logLog(shelfQBySetting, setting); }

double eq8ShelfSetting(double q) {
    auto settingByQ = shelfQBySetting;
    for (CurvePoint& point : settingByQ) std::swap(point.x, point.y);
    return logLog(settingByQ, q);
}

// The factor is 1 at 6 dB and grows by about 1.4 for every 3 dB, which makes 1.97 at 12 dB. It
// stays level above 30 dB.
double eq8AdaptiveFactor(double gain) { return std::exp((std::min(std::abs(gain), 30.0) - 6) * (0.34 / 3)); }

Eq eqFromEq8(const Eq8Settings& settings, const Warn& warn) {
    Eq eq{.outputGain = settings.globalGain};
    for (const Eq8Band& band : settings.bands) eq.bands.push_back(readBand(band, settings));
    if (settings.stereoMode != 0) warn("EQ Eight in L/R or M/S mode: only the first channel's bands written");
    return eq;
}

Eq8Settings eq8Values(const Eq& eq, const Warn& warn) {
    const std::vector<EqBand> bands = selectBands(eq, warn);
    // The Qs of an `Eq` are already the effective ones, so Adaptive Q has to be off or it would
    // change them again.
    Eq8Settings settings{.scale = scaleFor(bands), .adaptiveQ = false};
    // Notes about bands that are switched off are collected in `unheard` and dropped, since those
    // bands do not affect the sound.
    Notes notes, unheard;
    for (const EqBand& band : bands)
        settings.bands.push_back(writeBand(band, settings.scale, band.enabled ? notes : unheard));
    settings.globalGain = clampSetting(notes, eq.outputGain, -12, 12, "output gain");
    notes.report(warn, BuiltIn::row(BuiltIn::Live::eqEight).name);
    return settings;
}

Eq eqFromEq3(const Eq3Settings& settings, const Warn& warn) {
    using StockFX::finiteOr;
    constexpr double deepestCut = 30, highest = 20000;
    // A band that is switched off and one turned fully down both end at -30 dB, because a shelf or
    // bell needs a finite gain.
    const auto decibels = [&](const Eq3Settings::Band& band) {
        return band.on ? std::max(dbFromGain(finiteOr(band.gain, 0)), -deepestCut) : -deepestCut;
    };
    const Eq3Settings usual;
    const double low = std::clamp(finiteOr(settings.lowCrossover, usual.lowCrossover), 20.0, highest);
    // Raises the upper crossover to at least one percent above the lower one, within the limit of
    // 20000, so a reversed pair becomes a narrow band.
    const double high = std::min(std::max(finiteOr(settings.highCrossover, usual.highCrossover), low * 1.01), highest);
    // The centre is the geometric mean: 250 and 2500 Hz give about 791 Hz, and the bell below then
    // gets a Q of 791 / 2250, about 0.35.
    const double centre = std::sqrt(low * high);

    const bool allOn = settings.low.on && settings.mid.on && settings.high.on;
    warn("approximated: EQ Three (a crossover isolator) as a low shelf, a bell and a high shelf" +
         (allOn ? "" : fmt::format("; a band switched off as a {:.0f} dB cut", deepestCut)));
    return {{
        {lowShelf, low, decibels(settings.low), flatQ},
        {bell, centre, decibels(settings.mid), std::clamp(centre / (high - low), 0.1, 10.0)},
        {highShelf, high, decibels(settings.high), flatQ},
    }};
}

}  // namespace trell::StockEQ

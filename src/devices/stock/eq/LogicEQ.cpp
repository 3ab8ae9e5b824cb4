/*
 * Converts Logic's Channel EQ between its flat vector of numbers and an `Eq`, and turns its
 * simpler filters into a single low cut. Reading fills a short vector up with defaults and decodes
 * eight groups of four slots, with the Q of shelves and bells worked out from their gain. Writing
 * seats the bands in the fixed places, starts from the default vector and switches Q-Couple off,
 * so that one plain rule links stored and real Q. A plug-in whose stored vector still reads as its
 * `Eq` gets that vector back instead, with the settings an `Eq` cannot express.
 */
#include "devices/stock/eq/LogicEQ.h"

#include <fmt/format.h>

#include "base/Collections.h"
#include "devices/stock/LogicDevice.h"
#include "devices/stock/Values.h"
#include "model/BuiltInDevices.h"

namespace trell::StockEQ {
namespace {

using enum EqBandType;
using StockFX::finiteOr;

// The Channel EQ has eight places, each for one type of band and each with four slots of the vector.
constexpr std::array channelEQSlots{highPass, lowShelf, bell, bell, bell, bell, highShelf, lowPass};
// These must match the run of bells in channelEQSlots, because slotBands sorts exactly that
// stretch.
constexpr size_t firstBell = 2, bellCount = 4;
using PlacedBands = std::array<std::optional<EqBand>, channelEQSlots.size()>;

namespace BandSlot {
constexpr size_t on = 0, frequency = 1, gain = 2, q = 3, count = 4;
// Two slots change their meaning with the type of band: the gain slot of a cut holds its slope
// code, and the Q slot of a shelf holds its slope.
constexpr size_t slopeCode = gain;  // of a cut
constexpr size_t shelfSlope = q;
}  // namespace BandSlot

namespace Slot {
// Eight bands of four slots fill 0 to 31, so the output gain is the first slot after them.
constexpr size_t outputGain = 32, qCouple = 41, qCoupleStrength = 42, processedSide = 45;
}

// clang-format off
constexpr std::array<double, 51> channelEQDefault{
    0, 20, 2, 0.71,   1, 75, 0, 1,       1, 100, 0, 0.6,   1, 250, 0, 0.3,
    1, 1040, 0, 0.41, 1, 2500, 0, 0.2,   1, 7500, 0, 1,    0, 20000, 4, 0.71,
    0, 1, 12.2, 0, 2, 0, 2, 0, 10, 1, 10, 0, 1, 0, 1, 30, 0, 60, 1};
// clang-format on

constexpr double logicSlopes[] = {1, 2, 3, 4, 6, 8};
// A slope code of 4 thus stands for 24 dB per octave.
constexpr int slopePerCode = 6;  // dB per octave
constexpr double largestGain = 24;

// Q-Couple narrows a bell as its gain grows. Measured: the factor on Q by the size of the gain in dB.
struct Coupling {
    // Both curves are read by the absolute gain and start at a factor of 1, so a flat bell keeps
    // its stored Q.
    std::span<const CurvePoint> boost;
    std::span<const CurvePoint> cut;
};
constexpr CurvePoint light[] = {{0, 1.0}, {3, 1.035}, {6, 1.098}, {12, 1.261}, {18, 1.392}, {24, 1.42}};
constexpr CurvePoint lightCut[] = {{0, 1.0}, {6, 1.874}, {12, 2.785}, {24, 3.748}};
constexpr CurvePoint mediumBoost[] = {{0, 1.0}, {3, 1.236}, {6, 1.507}, {12, 2.029}, {18, 2.424}, {24, 2.624}};
constexpr CurvePoint mediumCut[] = {{0, 1.0}, {3, 1.989}, {6, 3.075}, {12, 5.044}, {24, 7.204}};
// The key is the strength as it is stored in the vector, sign included.
constexpr std::pair<double, Coupling> qcouple[] = {
    {1, {light, light}}, {-1, {light, lightCut}}, {-2, {mediumBoost, mediumCut}}};
// This strength is left out of the table on purpose of the lookup: bellQ then uses the amplitude
// itself as the factor. Other strengths without curves are treated the same way, but
// reportUnmeasuredCoupling warns about those.
constexpr double proportionalStrength = 10;

// The "A" of the usual formulas for shelves and bells.
double amplitude(double gain) { return std::pow(10.0, std::abs(gain) / 40); }

// Uses the usual shelf formula, 1/Q² = (A + 1/A)(1/S - 1) + 2. A slope of 1 gives a Q of 0.707 at
// any gain. With a steep slope and a high gain the right side can reach zero or less, where no
// real Q exists, and 100 stands in.
double shelfQ(double slope, double gain) {
    const double a = amplitude(gain);
    const double inverseSquare = (a + 1 / a) * (1 / std::max(slope, 1e-6) - 1) + 2;
    return inverseSquare > 1e-9 ? 1 / std::sqrt(inverseSquare) : 100;
}

// The same formula solved for the slope. A Q too high for any finite slope gives infinity, which
// clampSetting in writeBand turns into the upper limit of 2.
double shelfSlope(double q, double gain) {
    const double a = amplitude(gain);
    q = std::max(q, 1e-6);
    const double inverse = (1 / (q * q) - 2) / (a + 1 / a) + 1;
    return inverse > 0 ? 1 / inverse : std::numeric_limits<double>::infinity();
}

// A stored choice, unless it is no plausible one.
double codeOr(double stored, double fallback) { return std::abs(stored) < 1e6 ? roundHalfEven(stored) : fallback; }

int nearestSlope(double slopeCode) { return toInteger(logicSlopes[StockFX::nearest(logicSlopes, slopeCode)]); }

// Slots that a short vector lacks keep their defaults, and anything beyond the known 51 is cut
// off. Later code can therefore index every slot without checking.
std::vector<double> completed(std::span<const double> stored) {
    std::vector<double> values(channelEQDefault.begin(), channelEQDefault.end());
    std::copy_n(stored.begin(), std::min(stored.size(), values.size()), values.begin());
    return values;
}

// None when Q-Couple is off.
std::optional<double> couplingStrength(const std::vector<double>& values) {
    return values[Slot::qCouple] < 0.5 ? std::nullopt : std::optional(values[Slot::qCoupleStrength]);
}

// Without Q-Couple the real Q falls as the gain grows: a stored 2 at 12 dB is divided by 1.995 and
// gives about 1. With strength -2, a stored 1 becomes 1.507 at a 6 dB boost but 3.075 at a 6 dB
// cut.
double bellQ(double stored, double gain, std::optional<double> strength) {
    if (!strength) return stored / amplitude(gain);
    const auto curves = lookUp(qcouple, *strength);
    return stored * (curves ? interp(gain < 0 ? curves->cut : curves->boost, std::abs(gain)) : amplitude(gain));
}

EqBand readBand(EqBandType type, std::span<const double> slots, std::optional<double> strength) {
    EqBand band{type, slots[BandSlot::frequency], 0, slots[BandSlot::q], slots[BandSlot::on] >= 0.5};
    if (isCut(type)) {
        // A code that is NaN or absurdly large falls back to 2, which is 12 dB per octave.
        band.slope = slopePerCode * nearestSlope(codeOr(slots[BandSlot::slopeCode], 2));
        return band;
    }
    band.gain = slots[BandSlot::gain];
    band.q = isShelf(type) ? shelfQ(slots[BandSlot::shelfSlope], band.gain) : bellQ(band.q, band.gain, strength);
    return band;
}

void reportUnmeasuredCoupling(const Eq& eq, std::optional<double> strength, const Warn& warn) {
    if (!strength || *strength == proportionalStrength || lookUp(qcouple, *strength)) return;
    // Only bells that are on and have a gain are affected by the coupling, so others cause no
    // warning.
    const auto isHeardBell = [](const EqBand& band) { return band.type == bell && band.enabled && band.gain != 0; };
    if (std::ranges::any_of(eq.bands, isHeardBell)) {
        // Adding 0.0 turns a negative zero into a plain one, which keeps "-0" out of the message.
        warn(fmt::format("Channel EQ Q-Couple strength {} not measured: bell Q approximated", *strength + 0.0));
    }
}

// Takes the first free place of the right type. A notch competes for the bell places, and a
// band-pass matches no place at all, so it gets false.
bool place(const EqBand& band, PlacedBands& placed) {
    const EqBandType type = band.type == notch ? bell : band.type;
    for (size_t i = 0; i < placed.size(); ++i) {
        if (channelEQSlots[i] != type || placed[i]) continue;
        placed[i] = band;
        return true;
    }
    return false;
}

// Bands that are switched on choose first. The bells end up in order of frequency.
PlacedBands slotBands(const Eq& eq, const Warn& warn) {
    std::vector<EqBand> bands = eq.bands;
    sortBy(bands, [](const EqBand& band) { return !band.enabled; });
    PlacedBands placed;
    int surplus = 0, bandPasses = 0;
    for (const EqBand& band : bands) {
        // Disabled bands without a place are dropped silently. Six enabled bells, for example,
        // leave a surplus of 2.
        if (!place(band, placed) && band.enabled) ++(band.type == bandPass ? bandPasses : surplus);
    }
    auto bells = std::span(placed).subspan(firstBell, bellCount);
    // The tuples put enabled bells first, then disabled ones, and empty places last, with
    // frequency deciding within each group.
    sortBy(bells, [](const std::optional<EqBand>& band) {
        return band ? std::tuple(false, !band->enabled, band->freq) : std::tuple(true, true, 0.0);
    });

    if (surplus > 0) {
        warn(fmt::format(
            "{} band(s) left out (Channel EQ has 1 low cut, 1 low shelf, 4 bells, 1 high shelf, 1 high cut)", surplus));
    }
    if (bandPasses > 0) warn(fmt::format("{} band-pass band(s) left out (Channel EQ has none)", bandPasses));
    return placed;
}

void writeBand(const EqBand& band, std::span<double> slots, Notes& notes) {
    slots[BandSlot::frequency] = clampSetting(notes, band.freq, 20, 20000, "frequency");
    if (isCut(band.type)) {
        // A cut of 36 dB per octave gives 6, which is in the list. One of 30 gives 5, which is
        // not, so a neighbour is written and noteSlope records it.
        const int slopeCode = nearestSlope(static_cast<double>(band.slope) / slopePerCode);
        noteSlope(notes, band.slope, slopePerCode * slopeCode);
        slots[BandSlot::slopeCode] = slopeCode;
        slots[BandSlot::q] = clampSetting(notes, band.q, 0.1, 100, "Q");
        return;
    }
    double gain = clampSetting(notes, band.gain, -largestGain, largestGain, "gain");
    // The gain of a notch has to be set before the Q is worked out, because the stored Q depends
    // on it.
    if (band.type == notch) {
        gain = -largestGain;
        notes.approximated("notch as a -24 dB bell");
    }
    slots[BandSlot::gain] = gain;
    // The inverse of what readBand does with Q-Couple off. It uses the clamped gain, the one that
    // will be read back: a bell with Q 1 at 12 dB is stored as 1.995.
    slots[BandSlot::q] = isShelf(band.type) ? clampSetting(notes, shelfSlope(band.q, gain), 0.1, 2, "shelf Q")
                                            : clampSetting(notes, amplitude(gain) * band.q, 0.1, 100, "Q");
}

Eq singleLowCut(double frequency, int slope) {
    return {{{highPass, std::clamp(finiteOr(frequency, 0), 10.0, 22000.0), 0, flatQ, true, slope}}};
}

}  // namespace

std::string_view channelEQName() { return BuiltIn::row(BuiltIn::Logic::channelEQ).name; }

std::string channelEQPluginID() { return StockFX::logicPluginID(BuiltIn::row(BuiltIn::Logic::channelEQ).stored[0]); }

std::optional<Eq> eqFromChannelEQ(std::span<const double> stored, const Warn& warn) {
    // The output gain must be there, so at least 33 values are needed. Everything after it may be
    // missing and is filled in by `completed`.
    if (stored.size() <= Slot::outputGain) return std::nullopt;
    const std::vector<double> values = completed(stored);
    const std::optional<double> strength = couplingStrength(values);
    Eq eq{.outputGain = values[Slot::outputGain]};
    for (size_t i = 0; i < channelEQSlots.size(); ++i) {
        eq.bands.push_back(readBand(channelEQSlots[i], std::span(values).subspan(i * BandSlot::count), strength));
    }
    reportUnmeasuredCoupling(eq, strength, warn);
    if (codeOr(values[Slot::processedSide], 0) != 0) {
        warn("Channel EQ processes one side only (Left / Right / Mid / Side): written as stereo");
    }
    return eq;
}

std::vector<double> channelEQParams(const Eq& eq, const Warn& warn) {
    std::vector<double> values = completed({});
    // The default vector has Q-Couple on, while the Qs from writeBand are only right without it.
    values[Slot::qCouple] = 0;
    const PlacedBands placed = slotBands(eq, warn);
    Notes notes, unheard;
    for (size_t i = 0; i < placed.size(); ++i) {
        const std::optional<EqBand>& band = placed[i];
        const auto slots = std::span(values).subspan(i * BandSlot::count);
        // This must be written for empty places as well, since most places are switched on in the
        // default vector.
        slots[BandSlot::on] = StockFX::flag(band && band->enabled);
        if (band) writeBand(*band, slots, band->enabled ? notes : unheard);
    }
    values[Slot::outputGain] = clampSetting(notes, eq.outputGain, -largestGain, largestGain, "output gain");
    notes.report(warn, channelEQName());
    return values;
}

std::vector<double> channelEQParams(const Plugin& plugin, const Warn& warn) {
    if (plugin.state && plugin.stateExt == StockFX::pstExt) {
        const auto stored = pstFloats(*plugin.state, channelEQID);
        // The stored vector is read without a warning function here because it only serves the
        // comparison. Returning it keeps Q-Couple and the other slots that channelEQParams would
        // reset.
        if (stored && eqClose(eqFromChannelEQ(*stored), plugin.eq)) return completed(*stored);
    }
    // Throws std::bad_optional_access when the plug-in has no `eq`.
    return channelEQParams(plugin.eq.value(), warn);
}

}  // namespace trell::StockEQ

namespace trell::StockFX {

std::optional<Eq> eqFromLogic(int64_t id, std::span<const double> values, const Warn& warn) {
    constexpr size_t hipassFrequency = 0, hipassOrder = 1, lowcutFrequency = 1;
    if (id == linearEQID) {
        auto eq = StockEQ::eqFromChannelEQ(values, warn);
        if (eq) warn("Linear Phase EQ: linear phase not kept; Q read by Channel EQ's rules (not measured)");
        return eq;
    }
    if (id == hipassID && values.size() > hipassFrequency) {
        // A missing order, or one that is not finite, counts as not steep and gives 12 dB per
        // octave.
        const bool steep = values.size() > hipassOrder && finiteOr(values[hipassOrder], 0) > 4.5;
        if (steep) warn("High Pass Filter: order above 4 approximated as 24 dB/oct");
        return StockEQ::singleLowCut(values[hipassFrequency], steep ? 24 : 12);
    }
    // The frequency is the second value here, not the first as in the High Pass Filter, so at
    // least two values are needed.
    if (id == lowcutID && values.size() > lowcutFrequency) return StockEQ::singleLowCut(values[lowcutFrequency], 12);
    return std::nullopt;
}

}  // namespace trell::StockFX

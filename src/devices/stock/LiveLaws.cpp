/*
 * Converts delay mix, echo time, reverb balance and square tremolo depth between Live's controls
 * and neutral values. The laws come as a forward function and its inverse, so a change to one
 * needs the matching change in the other. Both echo searches walk one list, built on first use,
 * whose order settles ties. The reverb inverse passes its answer through the forward law to
 * measure how far it misses.
 */
#include "devices/stock/LiveLaws.h"

#include <vector>

#include "devices/stock/Values.h"

namespace trell::StockFX {
namespace {

using std::numbers::pi;
constexpr double quarterTurn = pi / 2;

constexpr int shortestDivision = -6;
constexpr int mostSixteenths = 16;

// Adding 0.0 turns a negative zero, which clamp lets through, into a plain zero.
double toFraction(double value) { return std::clamp(finiteOr(value, 0), 0.0, 1.0) + 0.0; }
double toGain(double value) { return std::isfinite(value) && value > 0 ? value : 0; }
double toTenPlaces(double value) { return roundHalfEven(value * 1e10) / 1e10 + 0.0; }

// In order of preference.
const std::vector<EchoSync>& echoSettings() {
    // Holds 21 note lengths, then 16 counts of sixteenths, so one beat is found as a straight
    // quarter before four sixteenths.
    static const auto settings = [] {
        std::vector<EchoSync> all;
        for (const int mode : {EchoSync::straight, EchoSync::triplet, EchoSync::dotted}) {
            for (int division = shortestDivision; division <= 0; ++division) all.push_back({mode, division});
        }
        for (int n = 1; n <= mostSixteenths; ++n) all.push_back({.mode = EchoSync::inSixteenths, .sixteenths = n});
        return all;
    }();
    return settings;
}

double lengthOf(const EchoSync& setting) { return echoBeats(setting.mode, setting.division, setting.sixteenths); }

constexpr double inaudible = 1e-9;

// Solves dry = cos(a) and wet = gain × sin(a), where a is the fraction of a quarter turn. For dry
// 1 and wet 1 the angle is 0 and no gain suffices, so the gain stops at 1.9953 and the fraction
// becomes about 0.296, which plays both at about 0.894.
ReverbMix solveReverbMix(double dry, double wet) {
    constexpr double leastGain = 0.03, mostGain = 1.9953;
    if (wet <= inaudible) return {0, 1};
    if (dry <= inaudible) return {1, std::clamp(wet, leastGain, mostGain)};

    const double fraction = 2 * std::acos(std::min(dry, 1.0)) / pi;
    const double share = std::sin(fraction * quarterTurn);
    const double needed = share > 1e-12 ? wet / share : std::numeric_limits<double>::infinity();
    const double gain = std::clamp(needed, leastGain, mostGain);
    if (gain == needed) return {fraction, gain};
    // The levels are out of reach, so their balance is kept.
    return {2 * std::atan2(wet, dry * gain) / pi, gain};
}

// Two inaudible levels count as equal, however far apart they are in dB.
double levelError(double played, double wanted) {
    return played <= inaudible && wanted <= inaudible ? 0 : std::abs(level(played) - level(wanted));
}

}  // namespace

// A control at 0.25 gives a mix of about 0.19, which `liveDelayDryWet` turns back into 0.25.
double delayMixFromLive(double dryWet) {
    const double x = toFraction(dryWet);
    if (x == 0 || x == 0.5 || x == 1) return x;
    const double sine = std::sin(x * quarterTurn);
    const double angle = sine * sine * quarterTurn;
    return std::sin(angle) / (std::sin(angle) + std::cos(angle));
}

double liveDelayDryWet(double mix) {
    const double y = toFraction(mix);
    if (y == 0 || y == 1) return y;
    return toTenPlaces(2 * std::asin(std::sqrt(std::atan2(y, 1 - y) / quarterTurn)) / pi);
}

double echoBeats(int mode, double division, double sixteenths) {
    if (mode == EchoSync::inSixteenths) return std::clamp(whole(sixteenths), 1, mostSixteenths) * 0.25;
    const double straight = std::ldexp(4.0, std::clamp(whole(division), shortestDivision, 0));
    if (mode == EchoSync::dotted) return straight * 1.5;
    return mode == EchoSync::triplet ? straight * 2 / 3 : straight;
}

std::optional<EchoSync> echoSync(double beats) {
    if (!std::isfinite(beats)) return std::nullopt;
    for (const EchoSync& setting : echoSettings()) {
        if (std::abs(lengthOf(setting) - beats) <= std::max(beats, 1.0) * 1e-6) return setting;
    }
    return std::nullopt;
}

// 1.1 beats gives a straight quarter with offset 0.1. Four sixteenths fit equally well, but a
// later setting wins only if it is clearly closer.
std::optional<EchoSync> echoSyncOffset(double beats) {
    constexpr double largestOffset = 0.33 + 1e-9;
    std::optional<EchoSync> best;
    for (EchoSync setting : echoSettings()) {
        setting.offset = beats / lengthOf(setting) - 1;
        const double distance = std::abs(setting.offset);
        if (distance <= largestOffset && (!best || distance < std::abs(best->offset) - 1e-12)) best = setting;
    }
    return best;
}

ReverbLevels reverbLevelsFromLive(double fraction, double gain) {
    const double mix = toFraction(fraction);
    // The cosine of a rounded quarter turn is not exactly 0, so a fully wet mix is set to 0 by
    // hand.
    return {mix == 1 ? 0 : std::cos(mix * quarterTurn), toGain(gain) * std::sin(mix * quarterTurn)};
}

ReverbMix liveReverbMix(double dry, double wet) {
    dry = toGain(dry);
    wet = toGain(wet);
    const ReverbMix mix = solveReverbMix(dry, wet);
    const ReverbLevels played = reverbLevelsFromLive(mix.fraction, mix.gain);
    return {toTenPlaces(mix.fraction), toTenPlaces(mix.gain),
            std::max(levelError(played.dry, dry), levelError(played.wet, wet))};
}

// Inverts depth = 1 - (1 - amount) / (1 + amount × tremoloLift), the quiet half over the loud
// half. An amount of 0.5 gives a depth of about 0.586.
double tremoloSquareAmount(double depth) {
    depth = std::clamp(depth, 0.0, 1.0);
    return depth / ((1 - depth) * tremoloLift + 1);
}

double tremoloSquareDepth(double amount) {
    amount = std::clamp(amount, 0.0, 1.0);
    return 1 - (1 - amount) / (amount * tremoloLift + 1);
}

}  // namespace trell::StockFX

/*
 * Computes the left and right gains of each pan law and converts a position between laws. gains
 * goes from position to gains, and position goes back by bisection on the right side's share.
 * convert combines them: it finds the position with the same share, then the volume scale that
 * restores the sum. The byte-stepped laws cannot reach each share, so toLogic compares nearby
 * bytes instead.
 */
#include "passes/panlaw/Laws.h"

#include <numbers>
#include <optional>

#include "base/Numbers.h"

namespace trell::PanLaw {
namespace {

constexpr int centreByte = 64;
constexpr int lastByte = 127;

struct Mono3Row {
    double offCentre;
    double nearDB;
    double farDB;
};
constexpr double silence = -std::numeric_limits<double>::infinity();
// Rows must rise in offCentre for the search and end at 1, the largest offset that gains passes
// on.
constexpr Mono3Row mono3[] = {{0, 0, 0},
                              {0.125, 0.663, -0.795},
                              {0.25, 1.251, -1.829},
                              {0.375, 1.735, -3.118},
                              {0.5, 2.131, -4.771},
                              {0.625, 2.449, -6.994},
                              {0.75, 2.696, -10.248},
                              {0.875, 2.878, -16.009},
                              {0.9375, 2.947, -21.903},
                              {1.0, 3.0, silence}};

Gains between(Gains from, Gains to, double fraction) {
    return {from.left + fraction * (to.left - from.left), from.right + fraction * (to.right - from.right)};
}

// Of a position so far to the left.
Gains mono3Gains(double offCentre) {
    // Interpolation works on gains, not decibels, since a step towards minus infinity decibels
    // would be silent along its whole length.
    const auto gainsOf = [](const Mono3Row& row) { return Gains{gainFromDB(row.nearDB), gainFromDB(row.farDB)}; };
    // Starting at the second row keeps row[-1] valid at offset 0. An offset of 0.3 finds the row
    // for 0.375 and lies 0.4 of the way from 0.25 to it.
    const Mono3Row* row = std::ranges::lower_bound(mono3 + 1, std::end(mono3), offCentre, {}, &Mono3Row::offCentre);
    return between(gainsOf(row[-1]), gainsOf(*row),
                   (offCentre - row[-1].offCentre) / (row->offCentre - row[-1].offCentre));
}

// The halves have different step sizes: -1 gives 0, -0.5 gives 32, 0.5 gives 95.5 and 1 gives 127.
double exactByte(double position) {
    return position * (position <= 0 ? centreByte : lastByte - centreByte) + centreByte;
}

Gains byteGains(int byte, Law law) {
    const double divisor = laneLaw(law) == Law::logicInstLane ? 63.5 : 64.0;
    // The far side falls with the square of the steps left to it, while the near side stays at 1.
    // Byte 32 gives the right side 0.25 with a divisor of 64.
    const auto farGain = [&](int steps) { return std::min((steps / divisor) * (steps / divisor), 1.0); };
    return {byte > centreByte ? farGain(lastByte - byte) : 1, byte < centreByte ? farGain(byte) : 1};
}

Gains logicLaneGains(double position, Law law) {
    // The lower byte stops at 126 so that a byte follows it. Hard right is then 126 plus a
    // fraction of 1.
    const int below = clampToInteger(exactByte(position), 0, lastByte - 1);
    return between(byteGains(below, law), byteGains(below + 1, law), exactByte(position) - below);
}

// Decibels.
double sideError(double wanted, double played) {
    constexpr double lostSide = 99;
    if (wanted <= inaudibleGain && played <= inaudibleGain) return 0;
    // A side that is silent in one law but audible in the other ranks far behind a mere difference
    // in level.
    return wanted > 0 && played > 0 ? std::abs(dbFromGain(played / wanted)) : lostSide;
}

// Tries the bytes around the place where a smooth law would put the gains.
Converted toLogic(Gains wanted, Law law) {
    constexpr int reach = 2;
    // The balance law has the same squared shape without steps, so its inverse lands close to the
    // best byte.
    const double estimate = position(Law::balance, wanted.right / wanted.sum());
    const int middle = logicByte(estimate);
    Converted best{};
    std::optional<std::pair<double, double>> bestRank;
    for (int byte = std::max(middle - reach, 0); byte <= std::min(middle + reach, lastByte); ++byte) {
        const Gains own = byteGains(byte, law);
        const bool bothSound = std::min(wanted.left, wanted.right) > inaudibleGain && std::min(own.left, own.right) > 0;
        // The geometric mean splits the error evenly between the sides. Wanted gains of 1 and 0.25
        // against 1 and 0.16 give a scale of 1.25, which is 1.94 dB too loud on the left and as
        // much too quiet on the right. With a silent side the sums are matched instead.
        const double scale =
            bothSound ? std::sqrt(wanted.left * wanted.right / (own.left * own.right)) : wanted.sum() / own.sum();
        const double error =
            std::max(sideError(wanted.left, own.left * scale), sideError(wanted.right, own.right * scale));
        // Rounding the error keeps floating-point noise from deciding between equal bytes. The one
        // nearer the estimate then wins.
        const std::pair rank{roundHalfEven(error * 1e9), std::abs(logicPosition(byte) - estimate)};
        if (bestRank && !(rank < *bestRank)) continue;
        bestRank = rank;
        best = {logicPosition(byte), scale};
    }
    return best;
}

}  // namespace

Gains gains(Law law, double position) {
    if (position == 0 || std::isnan(position)) return {1, 1};
    const double x = std::clamp(position, -1.0, 1.0);
    const double off = std::abs(x);
    // The one-sided formulas describe a pan to the left, and a pan to the right swaps their sides.
    const auto towardsSide = [x](Gains leftward) { return x < 0 ? leftward : Gains{leftward.right, leftward.left}; };
    switch (law) {
        case Law::sqrt: return {std::sqrt(1 - x), std::sqrt(1 + x)};
        case Law::sincos: {
            // The angle runs from 0 to a quarter turn. The factor of the square root of 2 makes
            // both gains 1 at the centre and the near one 1.414 at a side.
            const double angle = (x + 1) * std::numbers::pi / 4;
            return {std::cos(angle) * std::numbers::sqrt2, std::sin(angle) * std::numbers::sqrt2};
        }
        case Law::bitwig: return towardsSide({1 + 0.8195 * off - 0.1805 * off * off, (1 - off) * (1 + 0.1805 * off)});
        case Law::mono3: return towardsSide(mono3Gains(off));
        case Law::balance: return towardsSide({1, (1 - off) * (1 - off)});
        case Law::logic:
        case Law::logicInst: return byteGains(logicByte(x), law);
        case Law::logicLane:
        case Law::logicInstLane: return logicLaneGains(x, law);
    }
    return {1, 1};
}

double position(Law law, double rightShare) {
    constexpr int bisections = 60;
    if (rightShare <= 0) return -1;
    if (rightShare >= 1) return 1;
    if (rightShare == 0.5) return 0;
    double low = -1;
    double high = 1;
    // Works because the right side's share does not fall as the position rises. The ends and the
    // centre returned above, so they stay exact.
    for (int i = 0; i < bisections; ++i) {
        const double middle = (low + high) / 2;
        const Gains there = gains(law, middle);
        (there.right / there.sum() < rightShare ? low : high) = middle;
    }
    return (low + high) / 2;
}

// The small addition keeps a position rounded to nine decimals on its byte. Byte 68 is stored as
// 0.063492063, which comes back as 67.99999997.
int logicByte(double position) { return clampToInteger(exactByte(position) + 1e-6, 0, lastByte); }

double logicPosition(int byte) {
    return static_cast<double>(byte - centreByte) / (byte > centreByte ? lastByte - centreByte : centreByte);
}

// No law silences both sides at once, so the sums are safe to divide by.
Converted convert(double position, Law from, Law to) {
    if (from == to) return {position, 1};
    const Gains wanted = gains(from, position);
    if (to == Law::logic || to == Law::logicInst) return toLogic(wanted, to);
    const double found = PanLaw::position(to, wanted.right / wanted.sum());
    // Equal shares and equal sums make both gains equal. Hard left from sincos to balance has sums
    // of 1.414 and 1, so the scale is 1.414.
    return {found, wanted.sum() / gains(to, found).sum()};
}

double round9(double position) { return roundHalfUp(position * 1e9) / 1e9; }

}  // namespace trell::PanLaw

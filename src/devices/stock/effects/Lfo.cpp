/*
 * Converts tempo-synced LFO rates between beats and the codes of each program, and brings phase
 * angles into range. Beats are the common unit: Live's setting is a mode and a table index,
 * Logic's a negative code into a second table. Where Live has no matching length, the rate falls
 * back to Hz at 120 BPM.
 */
#include "devices/stock/effects/Lfo.h"

#include <fmt/format.h>

namespace trell::StockFX {
namespace {

// Lengths in beats.
// clang-format off
constexpr double liveSyncRates[] = {32, 24, 16, 12, 8, 6, 4, 3, 2, 1.5, 4.0 / 3, 1.25, 1, 0.75, 2.0 / 3, 0.5, 1.0 / 3,
                                    0.25, 1.0 / 6, 0.125, 1.0 / 12, 0.0625};
// From code -1 on. Logic has 4 twice.
constexpr double logicRates[] = {1.0 / 24, 1.0 / 16, 3.0 / 32, 1.0 / 12, 1.0 / 8, 3.0 / 16, 1.0 / 6, 1.0 / 4, 3.0 / 8,
                                 1.0 / 3, 1.0 / 2, 3.0 / 4, 2.0 / 3, 1, 3.0 / 2, 4.0 / 3, 2, 3, 8.0 / 3, 4, 6, 4, 8,
                                 12, 16, 20, 24, 32, 40, 48, 64, 80, 96, 112, 128};
// clang-format on

constexpr int liveRateCount = std::size(liveSyncRates);

}  // namespace

// Index 12 is 1 beat: 1.5 dotted, 2/3 as a triplet. An index outside the table takes its nearest
// end.
double liveSyncBeats(double index, int mode) {
    const double factor = mode == LiveSync::dotted ? 1.5 : mode == LiveSync::triplet ? 2.0 / 3 : 1;
    return liveSyncRates[std::clamp(whole(index), 0, liveRateCount - 1)] * factor;
}

std::optional<LiveSync> liveSyncIndex(double beats) {
    if (!std::isfinite(beats)) return std::nullopt;
    // Straight goes first, so 1.5 beats is found as straight index 9, not as dotted index 12.
    for (const int mode : {LiveSync::straight, LiveSync::triplet, LiveSync::dotted}) {
        for (int index = 0; index < liveRateCount; ++index) {
            if (std::abs(liveSyncBeats(index, mode) - beats) <= std::max(beats, 1.0) * 1e-6)
                return LiveSync{mode, index};
        }
    }
    return std::nullopt;
}

LiveRate liveRate(const LfoRate& rate, int restIndex, std::string_view name, Notes& notes) {
    constexpr double slowest = 0.1, fastest = 60;
    double hertz = rate.hertz;
    if (rate.synced) {
        // The synced setting still gets a legal rate in Hz, clamped without a note.
        if (const auto sync = liveSyncIndex(rate.beats))
            return {*sync, std::clamp(finiteOr(hertz, 0), slowest, fastest)};
        notes.approximated(fmt::format("synced {} not in Live's list: written in Hz at 120 BPM", name));
        // The lower bound avoids dividing by zero. 5 beats gives 0.4 Hz.
        hertz = hertzOfBeats(std::max(rate.beats, 1e-6));
    }
    return {{LiveSync::inHertz, restIndex}, notes.clamp(hertz, slowest, fastest, name)};
}

int logicRateIndex(double beats) {
    if (!(beats > 0 && std::isfinite(beats))) beats = 1;
    // Logarithms compare ratios: 5 beats goes to 6 (code -21), not 4. For 4 itself the first entry
    // wins, code -20.
    const auto best =
        std::ranges::min_element(logicRates, {}, [&](double rate) { return std::abs(std::log(rate / beats)); });
    return -static_cast<int>(best - logicRates + 1);
}

double logicRateBeats(double rateCode) {
    const int position = whole(-rateCode);
    return position >= 1 && position <= std::ssize(logicRates) ? logicRates[position - 1] : 0;
}

double wrap360(double degrees) {
    // floor rounds downwards, so -90 becomes 270.
    const double angle = finiteOr(degrees, 0);
    return angle - std::floor(angle / 360) * 360;
}

double wrap180(double degrees) { return wrap360(finiteOr(degrees, 0) + 180) - 180; }

}  // namespace trell::StockFX

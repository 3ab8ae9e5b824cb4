/*
 * Turns a wanted arpeggiator step into a rate that an application can store, and words a note
 * about the difference. A caller gets the step from arpStepBeats and passes it to arpRate. The
 * length that arpRate returns then goes to arpNote, which works out the step again, so both calls
 * need the same parameters and bpm.
 */
#include "devices/stock/notes/ArpRates.h"

#include <fmt/format.h>

#include "devices/stock/Values.h"

namespace trell::StockFX {
namespace {

bool isSynced(const ParamView& p) { return p.find("sync").value_or(1) >= 0.5; }
bool isPositive(double value) { return std::isfinite(value) && value > 0; }

}  // namespace

double logicArpBeats(double rateCode) {
    // The negated test also turns NaN away. For 3.016 the whole part is 3 and the thousandths are
    // 16, so 3 * 4 / 16 gives 0.75 beats. A whole code such as 3 has denominator 0 and gives 0.
    if (!(rateCode >= 1 && rateCode < 1000)) return 0;
    const double numerator = std::floor(rateCode + 1e-6);
    const double denominator = roundHalfUp((rateCode - numerator) * 1000);
    return denominator >= 1 ? numerator * 4 / denominator : 0;
}

int nearestRate(std::span<const double> table, double beats) {
    constexpr double tie = 1e-12;
    const double wanted = isPositive(beats) ? beats : usualArpStep;
    const auto distance = [&](int index) { return std::abs(std::log(table[index]) - std::log(wanted)); };
    int best = -1;
    for (int i = 0; i < std::ssize(table); ++i) {
        if (table[i] <= 0) continue;
        // Distances are logarithms of ratios, so 3 beats in Live's table goes to 4 (ratio 1.33),
        // not 2 (ratio 1.5). The tie margin lets a shorter length win despite rounding noise,
        // whatever the order of the table.
        if (best < 0 || distance(i) < distance(best) + (table[i] < table[best] ? tie : -tie)) best = i;
    }
    return best;
}

ArpRate arpRate(std::string_view application, double beats) {
    if (application == "logic") {
        std::array<double, logicArpRates.size()> lengths;
        std::ranges::transform(logicArpRates, lengths.begin(), logicArpBeats);
        const int index = nearestRate(lengths, beats);
        return {logicArpRates[index], lengths[index]};
    }
    const auto lengths = application == "ableton" ? std::span<const double>(liveArpRates) : reasonArpRates;
    const int index = nearestRate(lengths, beats);
    return {static_cast<double>(index), lengths[index]};
}

double arpStepBeats(const ParamView& p, double bpm) {
    if (isSynced(p)) return finiteOr(p.find("beats").value_or(usualArpStep), 0);
    const double stepsPerSecond = p.find("rate").value_or(8);
    // Without a usable tempo this counts as 120 bpm. At 8 steps per second that gives 2 / 8 = 0.25
    // beats.
    const double beatsPerSecond = bpm > 0 ? bpm / 60 : 2;
    return isPositive(stepsPerSecond) ? beatsPerSecond / stepsPerSecond : usualArpStep;
}

std::string fmtNote(double beats) {
    if (!isPositive(beats)) return fmt::format("{:g} beats", beats);
    const double perWholeNote = 4 / beats;
    const int denominator = whole(perWholeNote);
    if (denominator >= 1 && std::abs(perWholeNote - denominator) < 1e-6) return fmt::format("1/{} note", denominator);
    return fmt::format("{:.4g} beats", beats);
}

std::optional<std::string> arpNote(const ParamView& p, double written, double bpm) {
    const double step = arpStepBeats(p, bpm);
    // A free rate gets a note even when its length matches exactly, because it becomes tied to the
    // tempo.
    if (isSynced(p) && std::abs(written - step) <= std::max(step, 1.0) * 1e-9) return std::nullopt;
    return fmt::format("arpeggiator {} {} written as its nearest synced rate {}", isSynced(p) ? "rate" : "free rate",
                       fmtNote(step), fmtNote(written));
}

}  // namespace trell::StockFX

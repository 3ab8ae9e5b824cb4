/*
 * Expresses a length in beats as one of twelve notes and a percentage, keeping the note that needs
 * the least stretching.
 */
#include "devices/stock/DelayNote.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace trell::StockFX {

DelayNote delayNote(double beats) {
    constexpr std::array<double, 12> delayNotes{4.0 / 3, 2, 3, 8.0 / 3, 4, 6, 16.0 / 3, 8, 12, 32.0 / 3, 16, 24};
    constexpr double slack = 1e-9;
    if (!std::isfinite(beats) || beats <= 0) return {4, 0};

    const auto deviationFrom = [&](double note) { return (beats * note * 0.25 - 1) * 100; };
    std::optional<DelayNote> best;
    for (const double note : delayNotes) {
        const double deviation = deviationFrom(note);
        if (deviation < DelayNote::leastDeviation - slack || deviation > DelayNote::mostDeviation + slack) continue;
        // Within the slack the note listed earlier stays. For 1.1 beats, 4 needs +10% and 3 needs
        // -17.5%, so the result is {4, 10}.
        if (!best || std::abs(deviation) < std::abs(best->deviation) - slack) best = {note, deviation};
    }
    if (!best) {
        // The notes' ranges overlap, so only lengths beyond either end get here: 5 beats would
        // need +66.7% and is held to +50%, which is 4.5 beats.
        const double note = beats > 3 ? delayNotes.front() : delayNotes.back();
        return {note, std::clamp(deviationFrom(note), DelayNote::leastDeviation, DelayNote::mostDeviation)};
    }
    if (std::abs(best->deviation) < slack) best->deviation = 0;
    return *best;
}

}  // namespace trell::StockFX

// The tempo-synced times of Logic's delays.
#pragma once

namespace trell::StockFX {

struct DelayNote {
    double note;       // how many fill a whole note
    double deviation;  // percent of the length

    static constexpr double leastDeviation = -34, mostDeviation = 50;

    double beats() const { return 4 / note * (1 + deviation / 100); }
};

// The note that needs the smallest deviation. Lengths outside 0.11 to 4.5 beats cannot be met.
DelayNote delayNote(double beats);

}  // namespace trell::StockFX

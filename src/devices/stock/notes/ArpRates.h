// The step lengths that each application's arpeggiator can sync to. Lengths are in beats.
#pragma once

#include <array>
#include <span>

#include "devices/stock/Schema.h"

namespace trell::StockFX {

// A sixteenth note, which stands in for a length that is missing or makes no sense.
inline constexpr double usualArpStep = 0.25;

inline constexpr std::array<double, 14> liveArpRates{1.0 / 32, 1.0 / 24, 1.0 / 16, 1.0 / 12, 1.0 / 8, 1.0 / 6, 1.0 / 4,
                                                     1.0 / 3,  1.0 / 2,  2.0 / 3,  1,        4.0 / 3, 2,       4};

// Logic stores a code: 3.016 is 3/16 of a whole note.
inline constexpr std::array<double, 22> logicArpRates{1.001, 3.004, 2.003, 1.002, 3.008, 1.003, 1.004, 3.016,
                                                      1.006, 1.008, 3.032, 1.012, 1.016, 3.064, 1.024, 1.032,
                                                      3.128, 1.048, 1.064, 3.256, 1.096, 1.128};
// 0 for a value that is no code.
double logicArpBeats(double rateCode);

// The negative entry is Shuffle, which has no length.
inline constexpr std::array<double, 21> reasonArpRates{
    32, 16, 12, 8, 7, 6, 5, 4, 3, 2, 1.5, 1, 0.75, 0.5, 1.0 / 3, 0.25, -1, 1.0 / 6, 0.125, 1.0 / 12, 0.0625};

// The index of the length nearest in ratio, the shorter of two as near. -1 when the table has no length.
int nearestRate(std::span<const double> table, double beats);

struct ArpRate {
    double rate;  // as stored: Logic's code, or an index
    double beats;
};
// The application is "logic", "ableton" or "reason".
ArpRate arpRate(std::string_view application, double beats);

// The step of a neutral arpeggiator, synced or free.
double arpStepBeats(const ParamView& p, double bpm);

// "1/16 note" or "1.5 beats".
std::string fmtNote(double beats);
// What to tell the user when the step was written with this length. None when nothing changed.
std::optional<std::string> arpNote(const ParamView& p, double written, double bpm);

}  // namespace trell::StockFX

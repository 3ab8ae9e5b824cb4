/*
 * Converts between a filter knob and the frequency heard, in both directions, by interpolating in
 * measured tables of knob and hertz pairs. Each public function picks a table, limits its input to
 * a usable range and works between two neighbouring points. The Drift functions share
 * readLogLog(), which reads a table either way round depending on the column pointers it is given.
 * The Retro Synth functions do their own arithmetic, because their knob is linear while the hertz
 * are logarithmic. The tables are constant and no other state is kept, so calls may come in any
 * order.
 */
#include "devices/stock/synth/Cutoff.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace trell::StockSynth {
namespace {

struct Point {
    double knob;
    double hertz;
};
using Curve = std::span<const Point>;  // rising in both columns

// Retro Synth's curves, named by slope and character.
constexpr Point retro18[] = {{0.4, 153},   {0.5, 333},  {0.6, 656},   {0.7, 1304}, {0.8, 2711},
                             {0.85, 4078}, {0.9, 6709}, {0.95, 9313}, {1.0, 12100}};
constexpr Point retro12[] = {{0.4, 318},   {0.5, 635},   {0.6, 1270},   {0.7, 2532}, {0.8, 5016},
                             {0.85, 7086}, {0.9, 10506}, {0.95, 21000}, {1.0, 40000}};
constexpr Point retro6[] = {{0.4, 320},   {0.5, 639},   {0.6, 1270},   {0.7, 2540}, {0.8, 5213},
                            {0.85, 7678}, {0.9, 12006}, {0.95, 16001}, {1.0, 24000}};
constexpr Point retro12Char1[] = {{0.4, 150},   {0.5, 322},  {0.6, 649},    {0.7, 1332}, {0.8, 2720},
                                  {0.85, 3995}, {0.9, 6148}, {0.95, 10426}, {1.0, 20180}};
constexpr Point retro24Char2[] = {{0.4, 127},   {0.5, 261},  {0.6, 536},   {0.7, 1079}, {0.8, 2202},
                                  {0.85, 3220}, {0.9, 4908}, {0.95, 8227}, {1.0, 17259}};
constexpr Point retro12Char3[] = {{0.4, 196},   {0.5, 402},  {0.6, 809},    {0.7, 1625}, {0.8, 3298},
                                  {0.85, 4776}, {0.9, 7104}, {0.95, 11140}, {1.0, 18888}};
constexpr Point retroUsual[] = {{0.5, 292},   {0.6, 562},   {0.7, 1115},  {0.75, 1593}, {0.8, 2318},
                                {0.85, 3495}, {0.88, 4642}, {0.9, 5785},  {0.92, 7096}, {0.94, 7750},
                                {0.95, 8103}, {0.96, 8490}, {0.98, 9408}, {1.0, 10632}};

// Where Drift's two low-passes are 3 dB down.
constexpr Point drift12[] = {{1000, 795},   {2000, 1530},  {4000, 2920},   {6000, 4230},  {8000, 5560},
                             {10000, 6900}, {12000, 8340}, {16000, 12400}, {20000, 19055}};
constexpr Point drift24[] = {{1000, 447},   {2000, 881},    {3000, 1326},   {4000, 1780},
                             {6000, 2752},  {8000, 3834},   {10000, 5089},  {12000, 6611},
                             {14000, 8544}, {16000, 11200}, {18000, 14532}, {20000, 18325}};

// Drift's knob fitted to the low-passes that those two curves match badly.
constexpr Point fit18[] = {{422, 153},   {847, 333},   {1699, 656},  {3375, 1304},
                           {6909, 2711}, {9595, 4078}, {12933, 6709}};
constexpr Point fit6[] = {{1075, 320},  {2222, 639},   {4037, 1270},  {6132, 2540},
                          {9691, 5213}, {12305, 7678}, {14718, 12006}};
constexpr Point fit12Char1[] = {{439, 150},   {813, 322},   {1584, 649},  {3086, 1332},
                                {6381, 2720}, {9595, 3995}, {12805, 6148}};
constexpr Point fit24Char2[] = {{326, 127},   {641, 261},   {1273, 536}, {2554, 1079},
                                {5126, 2202}, {6909, 3220}, {9886, 4908}};
constexpr Point fit12Char3[] = {{356, 196},   {687, 402},   {1325, 809},  {2580, 1625},
                                {5282, 3298}, {7334, 4776}, {10390, 7104}};

// Ties one slope and character to the Drift type that stands in for it and to the curve that gives
// the knob. The hertz columns of these curves repeat the first seven of the matching Retro Synth
// table, so a change there belongs here too.
struct Fit {
    int slope;
    int character;
    int driftType;
    Curve curve;
};
constexpr Fit lpFit[] = {
    {18, 0, 1, fit18}, {6, 0, 0, fit6}, {12, 1, 1, fit12Char1}, {24, 2, 1, fit24Char2}, {12, 3, 0, fit12Char3}};

Curve lp3dB(int driftType) { return driftType == 0 ? Curve(drift12) : Curve(drift24); }

// Types without a case of their own share retroUsual, so the lookup cannot fail.
Curve cutoffTable(int filterType) {
    switch (filterType) {
        case 2: return retro18;
        case 3:
        case 4: return retro12;
        case 8: return retro6;
        case 9: return retro12Char1;
        case 24: return retro24Char2;
        case 27: return retro12Char3;
        default: return retroUsual;
    }
}

// The two points around `x`, or the outermost two.
std::pair<Point, Point> segment(Curve curve, double x, double Point::*column) {
    // Leaving the first and last points out of the search keeps both right[-1] and *right inside
    // the table. The curve needs at least two points.
    const auto right = std::ranges::lower_bound(curve.begin() + 1, curve.end() - 1, x, {}, column);
    return {right[-1], *right};
}

// Straight on log-log axes between the points, and proportional beyond them.
double readLogLog(Curve curve, double x, double Point::*from, double Point::*to) {
    // Keeps the ratio of the end point: knob 500 on drift12 gives 500 * 795 / 1000 = 397.5 Hz.
    if (x <= curve.front().*from) return x * curve.front().*to / curve.front().*from;
    if (x > curve.back().*from) return x * curve.back().*to / curve.back().*from;
    const auto [a, b] = segment(curve, x, from);
    // Knob 1500 on drift12 lies log 1.5 / log 2 = 0.585 of the way from 1000 to 2000, which gives
    // 795 * (1530 / 795)^0.585, about 1166 Hz.
    return a.*to * std::pow(b.*to / a.*to, std::log(x / a.*from) / std::log(b.*from / a.*from));
}

// Reads a curve backwards, which works because both columns rise. The finite test comes first
// because std::clamp would let NaN through.
double driftKnob(Curve curve, double hertz) {
    return readLogLog(curve, std::isfinite(hertz) ? std::clamp(hertz, 1.0, 1e6) : 1, &Point::hertz, &Point::knob);
}

}  // namespace

double drift3dB(double knob, int driftType) {
    const double held = std::isfinite(knob) ? std::clamp(knob, 20.0, 1e5) : 20;
    return readLogLog(lp3dB(driftType), held, &Point::knob, &Point::hertz);
}

double driftFreq(double hertz, int driftType) { return driftKnob(lp3dB(driftType), hertz); }

DriftLowPass driftLP(double hertz, int slope, int character) {
    // Only an exact pair of slope and character uses a fitted curve: 18 dB with character 0 at
    // 1304 Hz gives type 1 and knob 3375. The knob may come out above 20000, so the caller has to
    // limit it.
    for (const Fit& fit : lpFit) {
        if (fit.slope == slope && fit.character == character) return {fit.driftType, driftKnob(fit.curve, hertz)};
    }
    const int type = slope > 17 ? 1 : 0;
    return {type, driftFreq(hertz, type)};
}

double rsCutoffHz(double knob, int filterType) {
    const Curve curve = cutoffTable(filterType);
    const double held = std::isfinite(knob) ? std::max(knob, -1.0) : 0.5;
    if (held > curve.back().knob) return curve.back().hertz;
    const auto [a, b] = segment(curve, held, &Point::knob);
    // Below the table the first segment's slope in octaves carries on: knob 0.3 on retro18 gives
    // 153 * 153 / 333, about 70 Hz.
    if (held <= a.knob) return a.hertz * std::exp2((held - a.knob) * std::log2(b.hertz / a.hertz) / (b.knob - a.knob));
    return a.hertz * std::pow(b.hertz / a.hertz, (held - a.knob) / (b.knob - a.knob));
}

double rsCutoffX(double hertz, int filterType) {
    const Curve curve = cutoffTable(filterType);
    // Written as a negation so that zero, negative, infinite and NaN input all become 1000 Hz.
    if (!(hertz > 0 && std::isfinite(hertz))) hertz = 1000;
    if (hertz > curve.back().hertz) return 1;
    const auto [a, b] = segment(curve, hertz, &Point::hertz);
    // Undoes rsCutoffHz() within the table: 467 Hz on retro18 gives about 0.55. Under the first
    // point the line goes on downwards until the knob stops at 0.
    return std::max(0.0, a.knob + (b.knob - a.knob) * std::log2(hertz / a.hertz) / std::log2(b.hertz / a.hertz));
}

}  // namespace trell::StockSynth

/*
 * Turns a parameter's value into the position where its automation is straight, and back, by one
 * formula for each kind of taper. Measured tapers share one interpolation over decibels, with the
 * two columns swapped for the way back.
 */
#include "devices/stock/automation/Taper.h"

#include "base/Numbers.h"
#include "model/LiveTaper.h"

namespace trell::StockAuto {
namespace {

using enum Taper::Kind;
using Row = Taper::Row;

constexpr double nearZero = 1e-12;
constexpr double silenceDB = -1000;

// A negative power cannot be taken of 0.
double powerBase(const Taper& taper, double x) { return std::max(x, taper.p < 0 ? nearZero : 0); }

// The first and last segments continue beyond the table.
double interpolate(std::span<const Row> rows, double x, double Row::*from, double Row::*to) {
    // Leaving the first and last row out of the search keeps right between the second row and the
    // last, so right[-1] exists for any x. With two rows the range is empty and the only segment
    // is used.
    const auto right = std::ranges::lower_bound(rows.begin() + 1, rows.end() - 1, x, {}, from);
    const Row& a = right[-1];
    const Row& b = *right;
    return a.*to + (x - a.*from) * (b.*to - a.*to) / (b.*from - a.*from);
}

}  // namespace

double livePos(const Taper& taper, double value) {
    switch (taper.kind) {
        case log: return std::log(std::max(value, nearZero));
        case pow: return std::pow(powerBase(taper, value - taper.x0), taper.p);
        // The minus makes the position rise with the value when p is positive.
        case exp: return -std::exp(-taper.p * value);
        case vol: return LiveTaper::position(value, LiveTaper::Fader::volume);
        case tab: break;
    }
    return interpolate(taper.tab, value > 0 ? dbFromGain(value) : silenceDB, &Row::decibels, &Row::position);
}

double liveIpos(const Taper& taper, double position) {
    switch (taper.kind) {
        case log: return std::exp(position);
        case pow: return std::pow(powerBase(taper, position), 1 / taper.p) + taper.x0;
        // Positions from 0 upwards have no value, so the floor gives a large finite one.
        case exp: return -std::log(std::max(-position, 1e-300)) / taper.p;
        case vol: return LiveTaper::gain(position, LiveTaper::Fader::volume);
        case tab: break;
    }
    return gainFromDB(interpolate(taper.tab, position, &Row::position, &Row::decibels));
}

}  // namespace trell::StockAuto

// Logic automates a plug-in parameter with lane values from 0 to 127. Which raw value (Hz, ms, percent, dB) each one
// plays follows no formula of the parameter's range: it was measured, step by step.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace trell::StockAuto {

struct LogicLane {
    struct Condition {
        size_t idx;  // of a switch
        bool on;
    };

    enum class Use {
        plain,
        copy,        // of another parameter: written, but never read
        continuous,  // not stepped: a straight line between the ends of the grid
        inverted,    // written by inverting the device's reader, not through its writer
    };

    size_t idx;                          // in the parameter vector
    std::vector<std::string_view> keys;  // the neutral keys it carries
    std::vector<double> grid;            // the raw value of each step; never decreasing
    std::vector<Condition> cond;         // the mode in which the grid was measured
    Use use = Use::plain;

    // The last step.
    size_t n() const { return grid.size() - 1; }
    bool read() const { return use != Use::copy; }
    bool cont() const { return use == Use::continuous; }
    bool inv() const { return use == Use::inverted; }
    // A switch beyond the vector agrees.
    bool appliesTo(std::span<const double> params) const;
};

// The step that a lane value plays.
size_t kOf(const LogicLane& entry, double laneValue);
// The raw value that a lane value plays, and the one it would play without the steps.
double rawOf(const LogicLane& entry, double laneValue);
double rawCont(const LogicLane& entry, double laneValue);
// Their inverses.
double vOf(const LogicLane& entry, double raw);
double vCont(const LogicLane& entry, double raw);

// `vOf` and `vCont` for any other quantity that never decreases from step to step, given at each step.
double steppedLaneValue(std::span<const double> stepValues, double value);
double smoothLaneValue(std::span<const double> stepValues, double value);

}  // namespace trell::StockAuto

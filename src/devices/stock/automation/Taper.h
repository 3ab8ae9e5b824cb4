// How Live's automation of a parameter bends between breakpoints.
#pragma once

#include <span>

namespace trell::StockAuto {

// Maps a parameter's value to a position: the coordinate in which its automation runs in straight lines.
struct Taper {
    enum class Kind {
        log,
        pow,  // (value - x0) to the power p
        exp,  // decays at the rate p
        vol,  // the volume fader
        tab,  // measured
    };
    struct Row {
        double decibels;
        double position;
    };

    Kind kind;
    double p = 0;
    double x0 = 0;
    std::span<const Row> tab;  // at least two rows, rising in both columns
};

double livePos(const Taper& taper, double value);
double liveIpos(const Taper& taper, double position);

}  // namespace trell::StockAuto

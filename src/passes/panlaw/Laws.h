// How each application splits a panned signal between left and right, and the way from one law to another.
// A position runs from -1, hard left, to 1.
#pragma once

namespace trell::PanLaw {

// Logic pans in steps of a byte, but its automation moves evenly between them: those are the two lane laws.
enum class Law { sqrt, sincos, bitwig, mono3, balance, logic, logicInst, logicLane, logicInstLane };

// The law that an application's automation follows.
constexpr Law laneLaw(Law law) {
    return law == Law::logic ? Law::logicLane : law == Law::logicInst ? Law::logicInstLane : law;
}

// Linear, and both 1 at the centre.
struct Gains {
    double left;
    double right;

    double sum() const { return left + right; }
};

// About -30 dB. The level of a side below this does not matter.
inline constexpr double inaudibleGain = 0.0316;

Gains gains(Law law, double position);
// Where the law gives the right side this share of the two gains.
double position(Law law, double rightShare);

// 64 is the centre, with 64 steps to its left and 63 to its right.
int logicByte(double position);
double logicPosition(int byte);

struct Converted {
    double position;
    double scale;  // for the volume
};
// What plays under the second law as the position does under the first.
Converted convert(double position, Law from, Law to);

// To nine decimals, as converted positions are stored.
double round9(double position);

}  // namespace trell::PanLaw

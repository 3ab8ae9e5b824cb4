// Live's volume and send faders. Live stores gains, but its ramps run on the fader's position; the model's run on gain.
#pragma once

#include <array>

#include "model/Automation.h"

namespace trell::LiveTaper {

// Live's limits, as its sets write them: the bottom of every fader, -70 dB; the top of a track's volume, +6 dB; the
// top of an External Instrument's input gain, +24 dB. A send's top is 0 dB.
inline constexpr double faderFloor = 0.0003162277571;
inline constexpr double volumeTop = 1.99526238;
inline constexpr double inputTop = 15.8489332;

enum class Fader { volume, send };
constexpr Fader faderOf(AutoKind kind) { return kind == AutoKind::send ? Fader::send : Fader::volume; }

// Between a linear gain and a position from 0 to 1. The lowest position is -70 dB, not silence.
double position(double gain, Fader fader);
double gain(double position, Fader fader);

// The same ramps in the other view, with points added where the two views differ.
std::vector<AutoPoint> toLive(const std::vector<AutoPoint>& points, Fader fader);
std::vector<AutoPoint> fromLive(const std::vector<AutoPoint>& points, Fader fader);

// Redraws a volume or send lane read from a set, and keeps its points as `livePoints`.
void readLane(Automation& lane);
// A new lane, ready for a set.
AutomationPtr writeLane(const Automation& lane);

// Replaces the Logic curves of all channel lanes by Bezier curves, with a warning. Returns how many it replaced.
int fitLogicCurves(Project& song);

struct Piece {
    double start;  // a fraction of the segment
    std::optional<BezierCurve> curve;
};
// At most 16 pieces that follow a segment within 1 %, on the fader's position if one is given. None if there is no fit.
std::optional<std::vector<Piece>> fitSegment(const AutoPoint& from, const AutoPoint& to, std::optional<Fader> fader);

// A shape from 0 to 1 at every sixteenth.
using Shape = std::array<double, 17>;
struct Fit {
    BezierCurve curve;
    double error;
};
Fit fitBezier(const Shape& shape);

}  // namespace trell::LiveTaper

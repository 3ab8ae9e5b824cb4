#include "model/LiveTaper.h"

#include <span>
#include <utility>

#include "base/Limits.h"
#include "base/Numbers.h"
#include "model/Curves.h"
#include "model/Flatten.h"

namespace trell::LiveTaper {
namespace {

// Fader positions for each whole decibel from `lowestDB` up.
constexpr double lowestDB = -70;
constexpr double lowestGain = 0.00031622776601683794;
constexpr std::array<double, 77> volPos{
    0.0,        0.002375923, 0.005041753, 0.008032862, 0.01113049, 0.01419537, 0.01763423, 0.02134564, 0.02524841,
    0.0296274,  0.03462363,  0.04019559,  0.04539089,  0.05101152, 0.05643391, 0.06209816, 0.06778649, 0.07349171,
    0.07948963, 0.08523604,  0.09134813,  0.09738415,  0.1035359,  0.11,       0.116202,   0.1227171,  0.1294289,
    0.1360145,  0.1428816,   0.15,        0.1569765,   0.1642194,  0.171707,   0.1793497,  0.187037,   0.1949829,
    0.203181,   0.2116302,   0.2203353,   0.2292421,   0.2384389,  0.2479828,  0.2579068,  0.2682556,  0.2790877,
    0.2904545,  0.3024142,   0.3151539,   0.3288474,   0.3436638,  0.3599999,  0.3784222,  0.3999998,  0.4249423,
    0.4499998,  0.4749423,   0.4999999,   0.5249423,   0.5499999,  0.5749424,  0.6,        0.6249424,  0.65,
    0.6749425,  0.7,         0.7249424,   0.75,        0.7749425,  0.8,        0.8249424,  0.85,       0.8749425,
    0.9,        0.9249424,   0.95,        0.9749424,   1.0};
constexpr std::array<double, 71> sendPos{
    0.0,        0.01375614, 0.02241126, 0.02940484, 0.03462358, 0.04019557, 0.04539087, 0.05101152, 0.05643389,
    0.06209813, 0.06778646, 0.07349169, 0.07948963, 0.08523601, 0.0913481,  0.09738411, 0.1035359,  0.11,
    0.1162019,  0.122717,   0.1294289,  0.1360145,  0.1428816,  0.15,       0.1569765,  0.1642194,  0.1717069,
    0.1793497,  0.1870369,  0.1949829,  0.203181,   0.2116302,  0.2203353,  0.2292421,  0.2384388,  0.2479827,
    0.2579067,  0.2682555,  0.2790876,  0.2904544,  0.3024141,  0.3151538,  0.3288473,  0.3436637,  0.3599998,
    0.3784221,  0.3999997,  0.4249421,  0.4499997,  0.4749422,  0.4999998,  0.5249422,  0.5499998,  0.5749423,
    0.5999998,  0.6249423,  0.6499999,  0.6749423,  0.7,        0.7249424,  0.75,       0.7749425,  0.8,
    0.8249425,  0.85,       0.8749425,  0.9,        0.9249424,  0.95,       0.9749424,  1.0};

std::span<const double> positionsOf(Fader fader) {
    if (fader == Fader::send) return sendPos;
    return volPos;
}

constexpr int deepestHalving = 15;
constexpr double shortestBeats = 0.007812501;  // just above 1/128
constexpr double positionTolerance = 0.002;

// The fader's position never falls as the gain rises, so that the position of a straight span's middle gain lies
// between those of its ends. Where the ends lie within twice the tolerance of each other, the middle is known to be
// within it of their mean without its logarithm; the margin is far above the rounding of a position and its gain.
bool endsAreClose(double startPosition, double endPosition) {
    constexpr double roundingMargin = 1e-9;
    return std::abs(endPosition - startPosition) / 2 + roundingMargin <= positionTolerance;
}

// A part of a ramp: fractions of its length, and the gains there, with the fader's positions where the ramp needs
// them.
struct Span {
    double start, end;
    double startGain, endGain;
    int depth = 0;
    double startPosition = 0, endPosition = 0;

    double middle() const { return (start + end) / 2; }
    double meanGain() const { return (startGain + endGain) / 2; }
    bool isIndivisible(double rampBeats) const {
        return depth > deepestHalving || (end - start) * rampBeats <= shortestBeats;
    }
};

// The gain that a span's middle takes, and the fader's position there where the ramp needs it.
struct Middle {
    double gain;
    double position = 0;
};

// Halves the span for as long as `middleOf` names a gain for its middle.
template <class MiddleOf>
void subdivide(const AutoPoint& from, const AutoPoint& to, const Span& span, const MiddleOf& middleOf,
               std::vector<AutoPoint>& points) {
    const std::optional<Middle> middle = middleOf(span);
    if (!middle) return;
    subdivide(
        from, to,
        {span.start, span.middle(), span.startGain, middle->gain, span.depth + 1, span.startPosition, middle->position},
        middleOf, points);
    points.push_back({from.time + span.middle() * (to.time - from.time), middle->gain});
    subdivide(from, to,
              {span.middle(), span.end, middle->gain, span.endGain, span.depth + 1, middle->position, span.endPosition},
              middleOf, points);
}

// Each position is worked out once, as the middle of a span and then as an end of its halves: it takes a logarithm.
void appendLiveRamp(const AutoPoint& from, const AutoPoint& to, Fader fader, std::vector<AutoPoint>& points) {
    const auto middleOf = [&](const Span& span) -> std::optional<Middle> {
        if (span.isIndivisible(to.time - from.time) || endsAreClose(span.startPosition, span.endPosition))
            return std::nullopt;
        const double played = (span.startPosition + span.endPosition) / 2;
        const double middle = position(span.meanGain(), fader);
        if (std::abs(middle - played) <= positionTolerance) return std::nullopt;
        return Middle{span.meanGain(), middle};
    };
    const Span whole{0, 1, from.value, to.value, 0, position(from.value, fader), position(to.value, fader)};
    points.push_back(middleOf(whole) ? AutoPoint{from.time, from.value} : from);
    subdivide(from, to, whole, middleOf, points);
}

// `first` is the fader's position at the ramp's start; returns the position at its end.
double appendModelRamp(const AutoPoint& from, const AutoPoint& to, Fader fader, double first,
                       std::vector<AutoPoint>& points) {
    const double last = position(to.value, fader);
    const auto positionAt = [&](double fraction) {
        if (fraction >= 1) return last;
        return first + (last - first) * (from.curve ? bezierY(*from.curve, fraction) : fraction);
    };
    const auto middleOf = [&](const Span& span) -> std::optional<Middle> {
        const double middle = positionAt(span.middle());
        if (from.curve && span.depth == 0) return Middle{gain(middle, fader)};
        if (span.isIndivisible(to.time - from.time)) return std::nullopt;
        double wanted = middle;
        if (!from.curve) {
            const double start = positionAt(span.start);
            const double end = positionAt(span.end);
            if (endsAreClose(start, end)) return std::nullopt;
            wanted = (start + end) / 2;
        }
        if (std::abs(position(span.meanGain(), fader) - wanted) <= positionTolerance) return std::nullopt;
        return Middle{gain(middle, fader)};
    };
    points.push_back({from.time, from.value});
    subdivide(from, to, {0, 1, from.value, to.value}, middleOf, points);
    return last;
}

void checkSize(const std::vector<AutoPoint>& points) {
    checkLimit(static_cast<double>(points.size()), Limits::laneSamples, "automation points");
}

}  // namespace

double position(double gain, Fader fader) {
    const auto table = positionsOf(fader);
    const double steps = dbFromGain(gain) - lowestDB;
    if (!(steps > 0)) return table.front();
    if (steps >= static_cast<double>(table.size() - 1)) return table.back();
    const int below = toInteger(steps);
    return table[below] + (steps - below) * (table[below + 1] - table[below]);
}

double gain(double position, Fader fader) {
    const auto table = positionsOf(fader);
    if (!(position > table.front())) return lowestGain;
    if (position >= table.back()) return gainFromDB(lowestDB + static_cast<double>(table.size() - 1));
    const auto below = std::ranges::lower_bound(table, position) - table.begin() - 1;
    const double fraction = (position - table[below]) / (table[below + 1] - table[below]);
    return gainFromDB(lowestDB + static_cast<double>(below) + fraction);
}

std::vector<AutoPoint> toLive(const std::vector<AutoPoint>& points, Fader fader) {
    std::vector<AutoPoint> result;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i + 1 < points.size() && isRamp(points[i], points[i + 1]) && curveIsLinear(points[i].curve)) {
            appendLiveRamp(points[i], points[i + 1], fader, result);
        } else {
            result.push_back(points[i]);
        }
        checkSize(result);
    }
    return result;
}

std::vector<AutoPoint> fromLive(const std::vector<AutoPoint>& points, Fader fader) {
    std::vector<AutoPoint> result;
    result.reserve(points.size());
    // One ramp's end is often the next one's start: its position, a logarithm, is then worked out once.
    std::optional<double> startPosition;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i + 1 < points.size() && isRamp(points[i], points[i + 1])) {
            const double first = startPosition ? *startPosition : position(points[i].value, fader);
            startPosition = appendModelRamp(points[i], points[i + 1], fader, first, result);
        } else {
            result.push_back(points[i]);
            startPosition.reset();
        }
        checkSize(result);
    }
    return result;
}

void readLane(Automation& lane) {
    if (std::ranges::adjacent_find(lane.points, isRamp) == lane.points.end()) return;
    lane.livePoints = std::move(lane.points);
    lane.points = fromLive(*lane.livePoints, faderOf(lane.target.kind));
}

AutomationPtr writeLane(const Automation& lane) {
    auto written = std::make_shared<Automation>(lane.target, lane.livePoints.value_or(lane.points), lane.defaultValue,
                                                lane.source);
    if (lane.livePoints) return written;
    const auto bendsGain = [](const AutoPoint& point) { return point.curve && !point.livePosition; };
    if (std::ranges::any_of(written->points, bendsGain)) flattenLane(*written);
    written->points = toLive(written->points, faderOf(lane.target.kind));
    return written;
}

}  // namespace trell::LiveTaper

// The geometry of flattened lanes, whose segments are steps or straight lines.
#pragma once

#include <functional>
#include <initializer_list>
#include <span>

#include "model/Automation.h"

namespace trell::StockAuto {

using Points = std::vector<AutoPoint>;
// From one unit of value to another.
using Mapping = std::function<double(double)>;

// The lane's points with curves replaced by straight pieces.
Points plain(const Automation& lane);

// How far a value may lie from `x` and still count as `x`.
double tol(double x);
// Whether `value` is further than that from `reference`.
bool differs(double value, double reference);

// Whether the lane never moves.
bool flat(const Automation& lane);
// Curves and default values are not compared.
bool samePoints(const Automation& a, const Automation& b);

struct Side {
    double before;
    double after;
    bool step;  // the value holds from here on
};
// A lane's values just before times and at them, for times that never decrease: each is found from where the last
// one was, so that asking at every point of a lane takes one pass over it.
class SideWalk {
public:
    SideWalk(const Points& points, std::optional<double> defaultValue) : points_(points), default_(defaultValue) {}
    Side at(double time);

private:
    const Points& points_;
    std::optional<double> default_;
    size_t at_ = 0;  // the first point at or after the last time asked
};

// The times of all the points and the extra ones: ascending, each once.
std::vector<double> jointTimes(std::initializer_list<std::span<const AutoPoint>> lanes, std::vector<double> extra = {});

// The times at which ramps pass a multiple of `step`.
std::vector<double> crossings(const Points& points, double step);
// The points, with one more wherever a ramp passes one of the levels.
Points splitAt(const Points& points, const std::vector<double>& levels);

}  // namespace trell::StockAuto

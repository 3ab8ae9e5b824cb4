// Measured curves, given as points that straight lines join.
#pragma once

#include <span>

namespace trell {

struct Knot {
    double x;
    double y;
};

// There is at least one knot, and they ascend in x. Beyond them the curve keeps the value of its end.
constexpr double interpolate(std::span<const Knot> knots, double x) {
    if (x <= knots.front().x) return knots.front().y;
    for (size_t i = 1; i < knots.size(); ++i) {
        const Knot from = knots[i - 1];
        const Knot to = knots[i];
        if (x <= to.x) return from.y + (x - from.x) * (to.y - from.y) / (to.x - from.x);
    }
    return knots.back().y;
}

// The whole x from `low` to `high` at which the curve is nearest to y. The lowest of those that are equally near.
constexpr int nearestWholeX(std::span<const Knot> knots, double y, int low, int high) {
    const auto distance = [&](int x) {
        const double miss = interpolate(knots, x) - y;
        return miss < 0 ? -miss : miss;
    };
    int best = low;
    for (int x = low + 1; x <= high; ++x) {
        if (distance(x) < distance(best) - 1e-12) best = x;
    }
    return best;
}

}  // namespace trell

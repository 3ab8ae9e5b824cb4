/*
 * Turns tempo points into a table of beats and the seconds at which they start, and flattens tempo
 * lanes with ramps into such points. Both go through a map ordered by beat, so input may come in
 * any order and a later write at a beat replaces the earlier one. Conversion either way finds the
 * segment that holds a position and runs on at its constant tempo.
 */
#include "model/TempoMap.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "base/Limits.h"
#include "base/Numbers.h"
#include "model/Curves.h"

namespace trell {
namespace {

using TempoByBeat = std::map<double, double>;

std::vector<TempoPoint> toPoints(const TempoByBeat& table) {
    std::vector<TempoPoint> points;
    for (const auto& [beat, bpm] : table) points.push_back({beat, bpm});
    return points;
}

// The index of the last element that is not after the position, or of the first.
template <class Range, class Key>
size_t indexAt(const Range& range, double position, Key key) {
    // One back from the first element after the position is the segment that holds it. A position
    // before the first element gives -1, raised to 0, so the first segment also runs backwards.
    return std::max<ptrdiff_t>(std::ranges::upper_bound(range, position, {}, key) - range.begin() - 1, 0);
}

void addRampSteps(TempoByBeat& table, const AutoPoint& from, const AutoPoint& to, double grid, Budget& budget) {
    // The small amount taken off keeps a rounding error from adding an empty step. At a grid of
    // 16, 0.3 beats give 4.8, so 5 steps, the last cut short at `to`.
    const double count = std::ceil((to.time - from.time) * grid - 1e-9);
    budget.spend(count);
    for (int step = 0; step < toInteger(count); ++step) {
        const double start = from.time + step / grid;
        const double end = std::min(from.time + (step + 1) / grid, to.time);
        // The tempo at the middle of the step: a straight ramp from 100 to 140 over one beat at a
        // grid of 4 gives 105, 115, 125 and 135.
        table[start] = segValue(from, to, (start + end) / 2, /*fader=*/false);
    }
}

}  // namespace

TempoMap::TempoMap(const std::vector<TempoPoint>& points) {
    TempoByBeat table;
    for (const auto& [beat, bpm] : points) table[beat] = bpm;
    if (table.empty()) table[0] = defaultBPM;
    // The first tempo also holds back to beat 0. A first point before beat 0 stays the first.
    if (table.begin()->first > 0) table.emplace(0, table.begin()->second);
    pts_ = toPoints(table);

    // Second 0 is at the first point. With 120 bpm at beat 0 and 60 at beat 4, the second point
    // starts at 2 s and beat 6 falls at 4 s. The division needs tempos above 0, which also keep
    // the times ascending for the search in `s2b`.
    secs_.push_back(0);
    for (size_t i = 1; i < pts_.size(); ++i) {
        secs_.push_back(secs_.back() + (pts_[i].beat - pts_[i - 1].beat) * 60 / pts_[i - 1].bpm);
    }
}

double TempoMap::b2s(double beat) const {
    const size_t i = indexAt(pts_, beat, &TempoPoint::beat);
    return secs_[i] + (beat - pts_[i].beat) * 60 / pts_[i].bpm;
}

double TempoMap::s2b(double seconds) const {
    const size_t i = indexAt(secs_, seconds, std::identity());
    return pts_[i].beat + (seconds - secs_[i]) * pts_[i].bpm / 60;
}

std::string tempoReadAsDefault(double bpm, double readAs) {
    return fmt::format("the song's tempo is {:g} bpm: read as {:g} bpm", bpm, readAs);
}

std::string tempoPointsPassedOver(int64_t count) {
    return fmt::format("the tempo lane holds {} point{} at 0 bpm or below or above {} bpm, which {} passed over", count,
                       count == 1 ? "" : "s", static_cast<int64_t>(fastestBPM), count == 1 ? "is" : "are");
}

bool hasRamp(const AutomationPtr& lane) {
    return lane && std::ranges::adjacent_find(lane->points, isRamp) != lane->points.end();
}

std::vector<TempoPoint> tempoSteps(const Automation& lane, double bpm0, int grid) {
    const std::vector<AutoPoint>& points = lane.points;
    Budget budget(Limits::tempoSteps, "steps in the tempo ramps");
    // This tempo holds until the lane's first point; a point at beat 0 replaces it.
    TempoByBeat table{{0, lane.defaultValue.value_or(points.empty() ? bpm0 : points.front().value)}};
    for (size_t i = 0; i < points.size(); ++i) {
        table[points[i].time] = points[i].value;
        if (i + 1 < points.size() && isRamp(points[i], points[i + 1])) {
            addRampSteps(table, points[i], points[i + 1], grid, budget);
        }
    }
    return toPoints(table);
}

}  // namespace trell

/*
 * Joins the bends of a track's notes into one curve in semitones and cuts that curve into
 * pitch-bend lanes for clips. bendPoints() builds the curve, TrackBend keeps it with two helper
 * lists, and clipBend() scales a clip's share by the range of the whole curve, so that the clips
 * agree on one range.
 */
#include "tracker/shaping/BendLanes.h"

#include "tracker/model/NoteOrder.h"

namespace trell::Tracker {
namespace {

constexpr double restLead = 1.0 / 240;  // beats

// The curve must not be empty. The step to 0 falls 1/240 beat early, but not before the last
// point.
void restBefore(Curve& points, double beat) {
    if (points.back().value != 0) putStep(points, std::max(beat - restLead, points.back().beat), 0);
}

}  // namespace

// With a range of 2, 1 semitone gives 4096, and 2 give 8191, since 8192 is clamped.
double bendValue(double semitones, int range) {
    return std::clamp(roundHalfUp(semitones / range * fullBend), -fullBend, fullBend - 1);
}

Curve bendPoints(const NoteRefs& notes) {
    const NoteRefs sorted = byStartColumn(notes);
    Curve points;
    for (const PlayedNote* note : sorted) {
        if (note->bends.empty()) continue;
        points.insert(points.end(), note->bends.begin(), note->bends.end());
        // Notes that start together with this one are passed over, so a chord does not reset its
        // own bend.
        const auto next = std::ranges::partition_point(
            sorted, [&](const PlayedNote* other) { return !isBefore(note->start, other->start); });
        if (next != sorted.end() && !(*next)->hasPhraseBends) restBefore(points, (*next)->start);
    }
    return points;
}

TrackBend::TrackBend(Curve points)
    : points_(std::move(points)), latestUpTo_(runningMaximum(points_, &Step::beat)), earliestFrom_(points_.size()) {
    double earliest = PlayedNote::stillSounding;
    for (size_t i = points_.size(); i-- > 0;) {
        earliestFrom_[i] = earliest = std::min(earliest, points_[i].beat);
        widest_ = std::max(widest_, std::abs(points_[i].value));
    }
}

// The tolerance keeps a curve that is a hair above 2 semitones from needing a range of 3. An empty
// curve gives 1.
int TrackBend::bendRange() const { return clampToInteger(std::ceil(widest_ - beatTolerance), 1, widestBendRange); }

AutomationPtr TrackBend::clipBend(double start, double length) const {
    const auto countBefore = [](const std::vector<double>& beats, double limit) -> size_t {
        return std::ranges::partition_point(beats, [&](double beat) { return isBefore(beat, limit); }) - beats.begin();
    };
    // Points before first lie before the clip, and points from last on lie at or after its end.
    // Those between may be out of order and are tested singly.
    const size_t first = countBefore(latestUpTo_, start);
    const size_t last = countBefore(earliestFrom_, start + length);

    double entry = first == 0 ? 0 : points_[first - 1].value;
    Curve inside;
    for (size_t i = first; i < last; ++i) {
        if (isBefore(points_[i].beat, start)) {
            entry = points_[i].value;
        } else if (isBefore(points_[i].beat, start + length)) {
            inside.push_back({points_[i].beat - start, points_[i].value});
        }
    }
    if (inside.empty() && entry == 0) return nullptr;

    const int range = bendRange();
    Curve lane{{0, bendValue(entry, range)}};
    for (const auto [time, semitones] : inside) {
        if (time < beatTolerance) {
            lane.front().value = bendValue(semitones, range);
        } else {
            lane.push_back({time, bendValue(semitones, range)});
        }
    }
    restBefore(lane, length);
    return engineLane({.kind = AutoKind::pitchBend}, heldPoints(std::move(lane)));
}

}  // namespace trell::Tracker

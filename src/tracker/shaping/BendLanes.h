// The pitch curves of a track's notes as pitch-bend lanes in its clips.
#pragma once

#include "tracker/model/PlayedNote.h"

namespace trell::Tracker {

inline constexpr int widestBendRange = 24;  // semitones
inline constexpr double fullBend = 8192;    // the lane value that stands for the whole range

// -8192 to 8191. Offsets beyond the range are held at its end.
double bendValue(double semitones, int range);

// One curve for all the notes, which returns to 0 before each note that is not bent.
Curve bendPoints(const NoteRefs& notes);

class TrackBend {
public:
    explicit TrackBend(Curve points = {});

    bool empty() const { return points_.empty(); }
    // The fewest whole semitones that hold the curve, and whether even the widest range does not.
    int bendRange() const;
    bool exceedsRange() const { return widest_ > widestBendRange + beatTolerance; }

    // Null when the pitch rests during the clip.
    AutomationPtr clipBend(double start, double length) const;

private:
    Curve points_;
    double widest_ = 0;
    // The points are only nearly in time order. These two bound the search for a clip's share of them.
    std::vector<double> latestUpTo_;
    std::vector<double> earliestFrom_;
};

}  // namespace trell::Tracker

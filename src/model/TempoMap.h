// Tempo, and the way between beats and seconds.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "model/Entity.h"

namespace trell {

inline constexpr double defaultBPM = 120;

// The fastest tempo that any format written here holds: a beat of one microsecond, in a MIDI file.
inline constexpr double fastestBPM = 60'000'000;

// Whether the map can run on a tempo and a song can be written with it: 0 would stop time, one below it run time
// backwards, one that is not a finite number leaves no time at all, and one above `fastestBPM` no program plays.
// Readers pass other tempos over.
inline bool usableTempo(double bpm) { return std::isfinite(bpm) && bpm > 0 && bpm <= fastestBPM; }

// The warnings of a reader that read a song's tempo `bpm` as the default (its format's own, `readAs`), or passed over
// `count` tempo points.
std::string tempoReadAsDefault(double bpm, double readAs = defaultBPM);
std::string tempoPointsPassedOver(int64_t count);

// The tempo holds until the next point.
struct TempoPoint {
    double beat;
    double bpm;

    bool operator==(const TempoPoint&) const = default;
};

class TempoMap {
public:
    // In any order. Of two points at one beat the later counts.
    explicit TempoMap(const std::vector<TempoPoint>& points);

    double b2s(double beat) const;
    double s2b(double seconds) const;

    // Ascending and never empty, the first at beat 0 or before; and the time at which each starts.
    const std::vector<TempoPoint>& pts() const { return pts_; }
    const std::vector<double>& secs() const { return secs_; }

private:
    std::vector<TempoPoint> pts_;
    std::vector<double> secs_;
};

// Whether a lane, which may be null, changes gradually anywhere.
bool hasRamp(const AutomationPtr& lane);

// A tempo lane as a staircase of `grid` steps to a beat. `bpm0` is the tempo of a lane that says nothing.
std::vector<TempoPoint> tempoSteps(const Automation& lane, double bpm0, int grid = 16);

}  // namespace trell

#include "model/TrackDelay.h"

namespace trell {
namespace {

// A song position and where the delay moves it; `before` is the position that it moves to the song's start.
struct Shift {
    const TempoMap& tempo;
    double seconds;

    double raw(double beat) const { return tempo.s2b(tempo.b2s(beat) + seconds); }
    double at(double beat) const { return std::max(raw(beat), 0.0); }
    double before() const { return tempo.s2b(-seconds); }
};

// The points of a lane whose times count from `origin`, which moves to `moved`. Points that would lie before
// `moved` give way to one at it, holding the value that the lane has at the time that moves there.
void shiftLane(Automation& lane, const Shift& shift, double origin, double moved) {
    if (lane.points.empty()) return;
    const double valueAtFirst = lane.valueAt(std::max(shift.before() - origin, 0.0));
    std::vector<AutoPoint> points;
    std::optional<AutoPoint> lastCut;
    for (AutoPoint point : lane.points) {
        const double time = shift.raw(origin + point.time) - moved;
        if (time < 0) {
            lastCut = point;
            continue;
        }
        point.time = time;
        points.push_back(point);
    }
    if (lastCut && (points.empty() || points.front().time > 0)) {
        // A step holds on from there as it held; a ramp goes on from its value there, straight.
        AutoPoint start{.time = 0, .value = valueAtFirst, .hold = lastCut->hold};
        points.insert(points.begin(), start);
    }
    lane.points = std::move(points);
    lane.livePoints.reset();
}

void shiftLanes(std::vector<AutomationPtr>& lanes, const Shift& shift, double origin, double moved,
                std::set<Serial>& seen) {
    for (const AutomationPtr& lane : lanes) {
        if (seen.insert(lane->serial()).second) shiftLane(*lane, shift, origin, moved);
    }
}

}  // namespace

int64_t playDelay(Track& track, double ms, const TempoMap& tempo, std::set<Serial>& seen) {
    const Shift shift{tempo, ms / 1000};
    int64_t atStart = 0;
    for (const MidiClipPtr& clip : track.midiClips) {
        if (!seen.insert(clip->serial()).second) continue;
        const double start = shift.at(clip->start);
        const double end = shift.at(clip->start + clip->length);
        for (Note& note : clip->notes) {
            const double from = clip->start + note.time;
            const double moved = shift.raw(from);
            atStart += moved < 0;
            const double time = std::max(moved, 0.0);
            // One that would end before the start too keeps its length.
            const double ends = shift.at(from + note.duration);
            if (ends > time) note.duration = ends - time;
            note.time = time - start;
        }
        shiftLanes(clip->automation, shift, clip->start, start, seen);
        clip->length = std::max(end - start, 0.0001);
        clip->start = start;
    }
    for (const AudioClipPtr& clip : track.audioClips) {
        if (!seen.insert(clip->serial()).second) continue;
        const double raw = shift.raw(clip->start);
        const double start = std::max(raw, 0.0);
        const double end = shift.at(clip->start + clip->length);
        if (raw < 0) {
            // The part that would play before the song's start is not heard.
            const double cut = shift.before() - clip->start;
            const double early = -(tempo.b2s(clip->start) + shift.seconds);
            if (clip->warps && clip->warps->size() >= 2) {
                const double second = warpedSeconds(*clip->warps, cut);
                std::vector<WarpMarker> rebased{{0, second}};
                for (const WarpMarker& marker : *clip->warps) {
                    if (marker.beat > cut) rebased.push_back({marker.beat - cut, marker.sec});
                }
                clip->warps = std::move(rebased);
                clip->srcStart = second;
            } else {
                clip->srcStart += early;
            }
            clip->fadeIn = std::max(clip->fadeIn - early, 0.0);
        }
        shiftLanes(clip->automation, shift, clip->start, start, seen);
        clip->length = std::max(end - start, 0.0001);
        clip->start = start;
    }
    shiftLanes(track.channel->automation, shift, 0, 0, seen);
    return atStart;
}

}  // namespace trell

/*
 * Gathers the MIDI lanes of a track's unmuted clips into one lane per target. Each clip's lane is
 * first cut to the clip and moved to song time as a segment; the segments of a target are then
 * joined in order of clip start, which the overlap test relies on.
 */
#include "formats/logic/write/ClipLanes.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/Text.h"

namespace trell::Logic::LogicAutomation {
namespace {

struct Key {
    AutoKind kind;
    int midiChannel;
    std::optional<int> controller;

    bool operator==(const Key&) const = default;
};

// The points of one clip's lane, in song time.
struct Segment {
    // The clip's start, kept apart because the points may begin later or be missing, while
    // overlaps are judged by the clip.
    double start;
    std::vector<AutoPoint> points;
};

AutoPoint plain(double time, double value, bool hold) { return {.time = time, .value = value, .hold = hold}; }

Segment segmentOf(const MidiClip& clip, const Automation& lane) {
    Segment segment{clip.start, {}};
    for (const AutoPoint& p : lane.points) {
        // Both borders belong to the clip; written as a negation, the test also drops a time that
        // is not a number.
        if (!(p.time >= 0 && p.time <= clip.length)) continue;
        AutoPoint moved = p;
        moved.time += clip.start;
        moved.curve.reset();
        moved.livePosition = false;
        segment.points.push_back(moved);
    }
    if (lane.points.empty()) return segment;
    std::vector<AutoPoint>& points = segment.points;
    const AutoPoint& first = lane.points.front();
    // Without a point at the clip's start, the lane's value there is put in, if the lane has one
    // to give. It holds when the lane's first point comes later, so no ramp leads up to that
    // point.
    if ((points.empty() || points.front().time > clip.start) &&
        (lane.defaultValue || first.time < 0 || lane.holdsFromClipStart())) {
        points.insert(points.begin(), plain(clip.start, lane.valueAt(0), first.time > 0 || first.hold));
    }
    const double end = clip.start + clip.length;
    // A lane that runs on past the clip is closed at the border: in a clip of 4 beats from beat 8,
    // points at 3 and 5 leave one at beat 11 and a new one at beat 12.
    if (lane.points.back().time > clip.length && !points.empty() && points.back().time < end - 1e-9)
        points.push_back(plain(end, lane.valueAt(clip.length), true));
    return segment;
}

}  // namespace

std::vector<AutomationPtr> clipLanes(const Track& track, const std::function<void(std::string)>& warn) {
    std::vector<MidiClipPtr> clips;
    for (const MidiClipPtr& clip : track.midiClips)
        if (!clip->muted) clips.push_back(clip);
    // Clips with equal starts keep the track's order.
    std::ranges::stable_sort(clips, {}, &MidiClip::start);

    std::vector<std::pair<Key, std::vector<Segment>>> keyed;
    for (const MidiClipPtr& clip : clips) {
        for (const AutomationPtr& lane : clip->automation) {
            if (!isMIDI(lane->target.kind)) continue;
            const Key key{lane->target.kind, lane->target.midiChannel, lane->target.controller};
            auto at = std::ranges::find(keyed, key, &std::pair<Key, std::vector<Segment>>::first);
            if (at == keyed.end()) at = keyed.insert(keyed.end(), {key, {}});
            at->second.push_back(segmentOf(*clip, *lane));
        }
    }

    int64_t overlaps = 0;
    std::vector<AutomationPtr> lanes;
    for (const auto& [key, segments] : keyed) {
        std::vector<AutoPoint> merged;
        for (const Segment& segment : segments) {
            // Everything from the later start on is removed, even past the later clip's end:
            // points at 0, 4 and 8 met by a clip from 4 leave only the one at 0, and the earlier
            // lane does not resume.
            if (!merged.empty() && segment.start < merged.back().time) {
                ++overlaps;
                std::erase_if(merged, [&](const AutoPoint& p) { return !(p.time < segment.start); });
            }
            // Equal junction points are one point, and the ramp that reaches it stays a ramp; any other last point
            // holds up to the next clip's first.
            if (!merged.empty() && !segment.points.empty() && merged.back().value == segment.points.front().value &&
                std::abs(merged.back().time - segment.points.front().time) < 1e-9) {
                // The next segment brings the same point again. With different values at the same
                // time both stay, which makes the step.
                merged.pop_back();
            } else if (!merged.empty()) {
                merged.back() = plain(merged.back().time, merged.back().value, true);
            }
            merged.insert(merged.end(), segment.points.begin(), segment.points.end());
        }
        if (merged.empty()) continue;
        AutoTarget target{.kind = key.kind, .midiChannel = key.midiChannel, .controller = key.controller};
        lanes.push_back(std::make_shared<Automation>(std::move(target), std::move(merged), std::nullopt, "clip"));
    }
    if (overlaps > 0) {
        warn(fmt::format("'{}': {} with controller lanes; the later clip's lane wins where they overlap", track.name,
                         counted(overlaps, "overlapping MIDI clip")));
    }
    return lanes;
}

}  // namespace trell::Logic::LogicAutomation

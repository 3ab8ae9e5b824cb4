/*
 * Finds controller lanes that several clips of a track hold under one key, and joins the lanes of
 * one such group into a single lane. `liftedLanes` collects the groups and drops those that one
 * time line cannot hold, and `mergedLane` then shifts a group's points from clip time to song
 * time. Both leave muted clips out of the result, although a muted clip stays a member of its
 * group.
 */
#include "formats/dawproject/write/Lifting.h"

#include <algorithm>

#include "formats/dawproject/format/Numbers.h"
#include "formats/dawproject/format/Records.h"

namespace trell::DAWprojectWriter {

std::vector<LaneGroup> liftedLanes(const std::vector<MidiClipPtr>& clips) {
    std::vector<LaneGroup> groups;
    for (size_t index = 0; index < clips.size(); ++index) {
        const MidiClipPtr& clip = clips[index];
        for (size_t pos = 0; pos < clip->automation.size(); ++pos) {
            const AutomationPtr& lane = clip->automation[pos];
            const AutoKind kind = lane->target.kind;
            // A controller lane without a controller number has nothing to be grouped by.
            const bool candidate = kind == AutoKind::pitchBend || kind == AutoKind::channelPressure ||
                                   (kind == AutoKind::midiCC && lane->target.controller);
            if (!candidate || lane->points.empty()) continue;
            const std::string key = DAWproject::laneKey(*lane);
            auto group = std::ranges::find(groups, key, &LaneGroup::key);
            if (group == groups.end()) group = groups.insert(groups.end(), LaneGroup{key, {}});
            group->members.push_back({index, clip, lane, pos});
        }
    }
    // One lane holds one value at a time, so a group goes if two of its unmuted clips overlap.
    // Clips at 0 to 4 and 4 to 8 stay; 0 to 4 and 3 to 7 go, since 3 < 4. Two lanes of one key in
    // the same clip give equal spans and go too, as does a group with muted clips only.
    std::erase_if(groups, [](const LaneGroup& group) {
        std::vector<std::pair<double, double>> spans;
        for (const LaneMember& member : group.members) {
            if (!member.clip->muted) spans.emplace_back(member.clip->start, member.clip->start + member.clip->length);
        }
        if (spans.empty()) return true;
        // Sorted by start, so that comparing neighbours is enough.
        std::ranges::sort(spans);
        for (size_t i = 1; i < spans.size(); ++i) {
            if (spans[i].first < spans[i - 1].second - 1e-9) return true;
        }
        return false;
    });
    return groups;
}

// Needs at least one member, since the target is taken from the first.
AutomationPtr mergedLane(const std::vector<LaneMember>& members) {
    std::vector<const LaneMember*> ordered;
    for (const LaneMember& member : members) ordered.push_back(&member);
    std::ranges::stable_sort(ordered, {}, [](const LaneMember* member) { return member->clip->start; });
    std::vector<AutoPoint> merged;
    for (const LaneMember* member : ordered) {
        const MidiClip& clip = *member->clip;
        if (clip.muted) continue;
        // From the clip's start and length as the document holds them, where a reader puts the lane back into the
        // clip: rounded on its own, each point could move each time the song goes through a file.
        const double start = DAWproject::asWritten(clip.start), end = start + DAWproject::asWritten(clip.length);
        const Automation& lane = *member->lane;
        std::vector<AutoPoint> inside;
        // The hold of the last point at or before the clip's start, which the point added there
        // takes over.
        bool startHold = true;
        for (const AutoPoint& point : lane.points) {
            if (point.time <= 0) startHold = point.hold;
            if (point.time >= 0 && point.time <= clip.length) inside.push_back(point);
        }
        // A clip from 8 to 12 with one point at 2 gives points at 8, 10 and 12: the outer two pin
        // the values at the clip's edges.
        if (inside.empty() || inside.front().time > 0)
            merged.push_back({.time = start, .value = lane.valueAt(0), .hold = startHold});
        for (const AutoPoint& point : inside)
            merged.push_back({.time = start + point.time, .value = point.value, .hold = point.hold});
        // The last point of each clip holds, so that the lane does not slide through the gap
        // towards the next clip's first value.
        if (!inside.empty() && inside.back().time == clip.length) {
            merged.back().hold = true;
        } else {
            merged.push_back({.time = end, .value = lane.valueAt(clip.length), .hold = true});
        }
    }
    return std::make_shared<Automation>(members.front().lane->target, std::move(merged), std::nullopt, "dawproject");
}

}  // namespace trell::DAWprojectWriter

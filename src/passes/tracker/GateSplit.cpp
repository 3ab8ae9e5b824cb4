/*
 * Sorts a track's notes by whether the gate's lane has it switched on while they sound, and can
 * move the gated ones to a sibling track. openStretches turns the lane into time ranges,
 * coverageOf sums up where the notes lie in them, and splitGate moves the notes that lie wholly
 * inside. Call splitGate only after Coverage::some: a note across an edge would stay behind
 * without its gate.
 */
#include "passes/tracker/GateSplit.h"

#include <limits>

#include "base/Collections.h"
#include "tracker/building/Sibling.h"
#include "tracker/model/Curve.h"

namespace trell::Tracker {
namespace {

enum class Place { inside, outside, across };

// Both searches need the stretches in time order. With stretches 0 to 4 and 8 to 12, a note from 1
// to 2 is inside, one from 3 to 5 is across and one from 5 to 6 is outside. A note that ends
// exactly with its stretch is still inside.
Place placeOf(const MidiClip& clip, const Note& note, const Stretches& open) {
    const double start = clip.start + note.time;
    const double end = start + note.duration;
    const auto holder = std::ranges::partition_point(open, [&](OpenStretch each) { return isBefore(each.end, end); });
    if (holder != open.end() && !isBefore(start, holder->start)) return Place::inside;
    const auto next = std::ranges::partition_point(open, [&](OpenStretch each) { return !isBefore(start, each.end); });
    return next != open.end() && isBefore(next->start, end) ? Place::across : Place::outside;
}

void copyDevices(const Channel& from, Channel& to, const PluginPtr& gate) {
    std::map<Serial, PluginPtr> copies;
    for (const PluginPtr& plugin : from.plugins) {
        // The gate itself goes over, at its place in the chain, and the other devices are copied.
        // The map leads from an original's serial to its copy, so that the copied lanes below
        // drive the new track's devices.
        to.plugins.push_back(copies[plugin->serial()] = plugin == gate ? gate : copyDevice(*plugin));
    }
    for (const AutomationPtr& lane : from.automation) {
        const PluginPtr device = lane->target.plugin.lock();
        if (device == gate) continue;
        Automation& copy = *to.automation.emplace_back(lane->copy());
        if (const PluginPtr* moved = device ? findValue(copies, device->serial()) : nullptr)
            copy.target.plugin = *moved;
    }
}

}  // namespace

std::optional<Stretches> openStretches(const Channel& channel, const PluginPtr& gate) {
    const auto lane = std::ranges::find(channel.automation, gate,
                                        [](const AutomationPtr& each) { return each->target.plugin.lock(); });
    if (lane == channel.automation.end()) return std::nullopt;
    const std::vector<AutoPoint>& points = (*lane)->points;
    Stretches open;
    for (size_t i = 0; i < points.size(); ++i) {
        // A point holds until the next one, and the last one for ever: 1 at beat 0, 0 at beat 4
        // and 1 at beat 8 give 0 to 4 and 8 to infinity.
        const double end = i + 1 < points.size() ? points[i + 1].time : std::numeric_limits<double>::infinity();
        if (points[i].value > 0) open.push_back({points[i].time, end});
    }
    return open;
}

Coverage coverageOf(const Track& track, const Stretches& open) {
    std::set<Place> places;
    for (const MidiClipPtr& clip : track.midiClips) {
        for (const Note& note : clip->notes) places.insert(placeOf(*clip, note, open));
    }
    if (places.contains(Place::across)) return Coverage::unusable;
    if (!places.contains(Place::outside)) return Coverage::all;
    return places.contains(Place::inside) ? Coverage::some : Coverage::unusable;
}

TrackPtr splitGate(const TrackTarget& on, const PluginPtr& gate, const Stretches& open) {
    const TrackPtr gated = addSibling(on.song, on.track, on.track.name + " gate");
    copyDevices(*on.track.channel, *gated->channel, gate);
    // Has to follow copyDevices, which finds the gate's place in the old chain.
    on.remove(gate);

    for (const MidiClipPtr& clip : on.track.midiClips) {
        const auto isGated = [&](const Note& note) { return placeOf(*clip, note, open) == Place::inside; };
        // Copied before any note is erased, so each note ends up in exactly one of the two clips.
        const MidiClipPtr moved = clip->copy();
        std::erase_if(moved->notes, std::not_fn(isGated));
        std::erase_if(clip->notes, isGated);
        if (!moved->notes.empty()) gated->midiClips.push_back(moved);
    }
    std::erase_if(on.track.midiClips, [](const MidiClipPtr& clip) { return clip->notes.empty(); });
    return gated;
}

}  // namespace trell::Tracker

/*
 * Chooses the controller lanes that a MIDI clip carries and writes them as its envelopes. Track
 * lanes are first cut to the clips' spans, each part timed from its clip's start; such parts then
 * join the clip's own lanes as candidates, and each controller slot takes one of them. Candidates
 * that get no place are counted as losses. A separate test tells whether a track lane changes
 * value where no clip lies, which the cut parts cannot carry.
 */
#include "formats/live/write/ClipEnvelopes.h"

#include "formats/live/write/LaneEvents.h"
#include "formats/live/write/SetValues.h"
#include "model/Flatten.h"

namespace trell::AbletonWriter {

LaneKey laneKey(const Automation& lane) { return {lane.target.kind, lane.target.midiChannel, lane.target.controller}; }

std::optional<int> controllerSlot(const Automation& lane) {
    switch (lane.target.kind) {
        case AutoKind::pitchBend: return 0;
        case AutoKind::channelPressure: return 1;
        case AutoKind::midiCC: {
            const auto cc = lane.target.controller;
            // Controller 1 gives slot 3 and controller 127 gives slot 129. Controller 0 has no
            // slot, so 2 is never given.
            if (cc && *cc >= 1 && *cc <= 127) return *cc + 2;
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

ClipEnvelopesWritten clipEnvelopes(XmlElement clipElement, const MidiClip& clip,
                                   const std::map<int, std::string>& targets, const std::vector<AutomationPtr>& extra,
                                   SetLosses& losses) {
    ClipEnvelopesWritten written;
    std::vector<AutomationPtr> candidates = clip.automation;
    candidates.insert(candidates.end(), extra.begin(), extra.end());
    auto usable = [&](const Automation& lane) {
        const auto slot = controllerSlot(lane);
        return slot && targets.contains(*slot) && !lane.points.empty();
    };
    // Plain pointers are enough here, as `candidates` owns the lanes until the function returns.
    std::map<int, const Automation*> chosen;
    for (const AutomationPtr& lane : candidates) {
        if (!usable(*lane)) continue;
        const int slot = *controllerSlot(*lane);
        const auto held = chosen.find(slot);
        // The lowest MIDI channel wins a slot. On equal channels the first candidate stays, and
        // the clip's own lanes come first, so they win over the track's parts.
        if (held == chosen.end() || lane->target.midiChannel < held->second->target.midiChannel)
            chosen[slot] = lane.get();
    }
    const XmlElement list = clipElement.child("Envelopes/Envelopes");
    for (const AutomationPtr& lane : candidates) {
        // A clip element without an envelope list loses all its lanes here, including those that
        // were chosen.
        if (!usable(*lane) || !list) {
            ++losses.clipLanesWithoutTarget;
            continue;
        }
        const int slot = *controllerSlot(*lane);
        // Compared by identity, so a lane that lost its slot is counted even when its points equal
        // the winner's.
        if (chosen[slot] != lane.get()) {
            ++losses.clipLanesOtherChannel;
            continue;
        }
        // The id is the number of envelopes already in the list, taken before this one is added: 0
        // in an empty list, then 1.
        const XmlElement envelope =
            add(list, "ClipEnvelope", std::nullopt, {{"Id", std::to_string(list.kids().size())}});
        add(add(envelope, "EnvelopeTarget"), "PointeeId", targets.at(slot));
        const XmlElement automation = add(envelope, "Automation");
        const XmlElement events = add(automation, "Events");
        const XmlElement view = add(automation, "AutomationTransformViewState");
        add(view, "IsTransformPending", false);
        add(view, "TimeAndValueTransforms");
        const bool bend = lane->target.kind == AutoKind::pitchBend;
        // Pitch bend is limited to the signed 14-bit range around 0, the other controllers to the
        // 7-bit range from 0 to 127.
        const int points = floatEvents(events, *lane, true, [bend](double v) {
            return bend ? std::clamp(v, -8192.0, 8191.0) : std::clamp(v, 0.0, 127.0);
        });
        // Live's own clip envelopes end so: the slot of a looped envelope, empty, and the view's scroll.
        add(add(envelope, "LoopSlot"), "Value");
        const XmlElement scroller = add(envelope, "ScrollerTimePreserver");
        add(scroller, "LeftTime", 0);
        add(scroller, "RightTime", 0);
        ++written.lanes;
        written.points += points - 1;
    }
    return written;
}

namespace {

bool curved(const Automation& lane) {
    return std::ranges::any_of(lane.points, [](const AutoPoint& point) { return point.curve.has_value(); });
}

// The lane without curves, when it has any.
AutomationPtr straightened(const Automation& lane) {
    // Null tells the caller to go on using the lane itself, so only lanes with curves are copied
    // and the song's own lane is never changed.
    if (!curved(lane)) return nullptr;
    auto flat = std::make_shared<Automation>(lane.target, lane.points, lane.defaultValue, lane.source);
    flattenLane(*flat, 16);
    return flat;
}

// `working` is the lane, or the lane straightened.
AutomationPtr slice(const Automation& lane, const Automation& working, double a, double b) {
    // The clip runs from `a` for a length of `b`. The tolerance keeps a point on either edge
    // inside despite rounding.
    constexpr double e = 1e-9;
    const auto& points = working.points;
    if (points.empty()) return nullptr;
    // Without a default value, a lane that first speaks after the clip's end has nothing to say
    // about it. With one, the clip still gets a part.
    if (!lane.defaultValue && points.front().time > a + b + e) return nullptr;
    // The points are in time order: those before the clip, inside it and after it lie in three runs.
    const auto inside = std::ranges::lower_bound(points, a - e, {}, &AutoPoint::time);
    const auto after = std::ranges::upper_bound(points, a + b + e, {}, &AutoPoint::time);
    std::vector<AutoPoint> sliced;
    // Times are counted from the clip's start; a point let in just before it by the tolerance is
    // moved to 0.
    for (auto point = inside; point != after; ++point)
        sliced.push_back({.time = std::max(point->time - a, 0.0),
                          .value = point->value,
                          .hold = point->hold,
                          .curve = point->curve});
    const double s0 = working.valueAt(a);
    // A part has to begin at 0. The added point holds as the point before the clip did, or holds
    // outright when there is none, so no ramp appears before the lane's first point.
    if (sliced.empty() || sliced.front().time > e)
        sliced.insert(sliced.begin(),
                      {.time = 0, .value = s0, .hold = inside == points.begin() ? true : std::prev(inside)->hold});
    // A ramp that runs on past the clip is closed at its end. Unheld points at 0, 4 and 8, cut
    // from 2 for a length of 4, give points at 0, 2 and 4, the outer two valued at 2 and 6 in the
    // lane.
    if (after != points.end() && !sliced.back().hold && sliced.back().time < b - e) {
        sliced.back().curve.reset();
        sliced.push_back({.time = b, .value = working.valueAt(a + b), .hold = false});
    }
    return std::make_shared<Automation>(lane.target, std::move(sliced), s0, lane.source);
}

}  // namespace

std::vector<std::vector<AutomationPtr>> trackMidiSlices(const std::vector<AutomationPtr>& lanes,
                                                        const std::vector<ClipSpan>& spans) {
    // Curves are straightened once per lane, before the cutting, since a span may begin or end in
    // the middle of one.
    std::vector<AutomationPtr> working;
    for (const AutomationPtr& lane : lanes) {
        AutomationPtr flat = straightened(*lane);
        working.push_back(flat ? flat : lane);
    }
    std::vector<std::vector<AutomationPtr>> slices;
    for (const ClipSpan& span : spans) {
        // Each span gets an entry, even an empty one, so the result matches `spans` by index.
        // Within an entry, lanes without a part are skipped, so positions there do not match
        // `lanes`.
        std::vector<AutomationPtr>& forSpan = slices.emplace_back();
        for (size_t i = 0; i < lanes.size(); ++i) {
            if (AutomationPtr part = slice(*lanes[i], *working[i], span.start, span.length))
                forSpan.push_back(std::move(part));
        }
    }
    return slices;
}

bool laneOutside(const Automation& lane, const std::vector<ClipSpan>& spans) {
    constexpr double e = 1e-9;
    // By start, with the latest end so far: a point is inside when a clip that starts by then ends no earlier.
    std::vector<ClipSpan> sorted = spans;
    std::ranges::stable_sort(sorted, {}, &ClipSpan::start);
    std::vector<double> starts, latestEnds;
    for (const ClipSpan& span : sorted) {
        starts.push_back(span.start);
        // The running maximum lets a long clip cover later short ones: with clips 0 to 16 and 4 to
        // 8, the ends are 16 and 16, so a point at 10 counts as inside.
        latestEnds.push_back(
            std::max(latestEnds.empty() ? span.start + span.length : latestEnds.back(), span.start + span.length));
    }
    double previous = lane.startValue();
    for (const AutoPoint& point : lane.points) {
        const auto upTo = std::ranges::upper_bound(starts, point.time + e) - starts.begin();
        const bool inside = upTo > 0 && latestEnds[upTo - 1] + e >= point.time;
        // Only a change of value counts, so a point outside that repeats the value before it is
        // ignored. Points inside clips also update that value.
        if (!inside && point.value != previous) return true;
        previous = point.value;
    }
    return false;
}

}  // namespace trell::AbletonWriter

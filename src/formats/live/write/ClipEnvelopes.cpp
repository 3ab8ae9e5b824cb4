#include "formats/live/write/Writer.h"
#include "model/Flatten.h"

namespace trell::AbletonWriter {

LaneKey laneKey(const Automation& lane) { return {lane.target.kind, lane.target.midiChannel, lane.target.controller}; }

std::optional<int> controllerSlot(const Automation& lane) {
    switch (lane.target.kind) {
        case AutoKind::pitchBend: return 0;
        case AutoKind::channelPressure: return 1;
        case AutoKind::midiCC: {
            const auto cc = lane.target.controller;
            if (cc && *cc >= 1 && *cc <= 127) return *cc + 2;
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

void W::clipEnvelopes(XmlElement clipElement, const MidiClip& clip, const std::map<int, std::string>& targets,
                      const std::vector<AutomationPtr>& extra) {
    std::vector<AutomationPtr> candidates = clip.automation;
    candidates.insert(candidates.end(), extra.begin(), extra.end());
    auto usable = [&](const Automation& lane) {
        const auto slot = controllerSlot(lane);
        return slot && targets.contains(*slot) && !lane.points.empty();
    };
    std::map<int, const Automation*> chosen;
    for (const AutomationPtr& lane : candidates) {
        if (!usable(*lane)) continue;
        const int slot = *controllerSlot(*lane);
        const auto held = chosen.find(slot);
        if (held == chosen.end() || lane->target.midiChannel < held->second->target.midiChannel)
            chosen[slot] = lane.get();
    }
    const XmlElement list = clipElement.child("Envelopes/Envelopes");
    for (const AutomationPtr& lane : candidates) {
        if (!usable(*lane) || !list) {
            ++clipLanesUnwritten;
            continue;
        }
        const int slot = *controllerSlot(*lane);
        if (chosen[slot] != lane.get()) {
            ++clipLanesOtherChannel;
            continue;
        }
        const auto count = list.kids().size();
        const XmlElement envelope = add(list, "ClipEnvelope", std::nullopt, {{"Id", std::to_string(count)}});
        add(add(envelope, "EnvelopeTarget"), "PointeeId", targets.at(slot));
        const XmlElement automation = add(envelope, "Automation");
        const XmlElement events = add(automation, "Events");
        const XmlElement view = add(automation, "AutomationTransformViewState");
        add(view, "IsTransformPending", false);
        add(view, "TimeAndValueTransforms");
        const bool bend = lane->target.kind == AutoKind::pitchBend;
        const int written = floatEvents(events, *lane, true, [bend](double v) {
            return bend ? std::clamp(v, -8192.0, 8191.0) : std::clamp(v, 0.0, 127.0);
        });
        ++stats["clip_automation_lanes"];
        stats["clip_automation_points"] += written - 1;
    }
}

AutomationPtr sliceLane(const Automation& lane, double a, double b) {
    constexpr double e = 1e-9;
    if (lane.points.empty()) return nullptr;
    AutomationPtr flattened;
    const Automation* working = &lane;
    if (std::ranges::any_of(lane.points, [](const AutoPoint& point) { return point.curve.has_value(); })) {
        flattened = std::make_shared<Automation>(lane.target, lane.points, lane.defaultValue, lane.source);
        flattenLane(*flattened, 16);
        working = flattened.get();
    }
    const auto& points = working->points;
    if (!lane.defaultValue && !points.empty() && points.front().time > a + b + e) return nullptr;
    std::vector<AutoPoint> before, inside, after;
    for (const AutoPoint& point : points) {
        if (point.time < a - e) {
            before.push_back(point);
        } else if (point.time <= a + b + e) {
            inside.push_back(point);
        } else {
            after.push_back(point);
        }
    }
    std::vector<AutoPoint> slice;
    for (const AutoPoint& point : inside)
        slice.push_back(
            {.time = std::max(point.time - a, 0.0), .value = point.value, .hold = point.hold, .curve = point.curve});
    const double s0 = working->valueAt(a);
    if (slice.empty() || slice.front().time > e)
        slice.insert(slice.begin(), {.time = 0, .value = s0, .hold = before.empty() ? true : before.back().hold});
    if (!after.empty() && !slice.back().hold && slice.back().time < b - e) {
        slice.back().curve.reset();
        slice.back().logicCurve = 0;
        slice.back().livePosition = false;
        slice.push_back({.time = b, .value = working->valueAt(a + b), .hold = false});
    }
    return std::make_shared<Automation>(lane.target, std::move(slice), s0, lane.source);
}

std::vector<std::vector<AutomationPtr>> trackMidiSlices(const std::vector<AutomationPtr>& lanes,
                                                        const std::vector<ClipSpan>& spans) {
    std::vector<std::vector<AutomationPtr>> slices;
    for (const ClipSpan& span : spans) {
        std::vector<AutomationPtr>& forSpan = slices.emplace_back();
        for (const AutomationPtr& lane : lanes) {
            if (AutomationPtr slice = sliceLane(*lane, span.start, span.length)) forSpan.push_back(std::move(slice));
        }
    }
    return slices;
}

bool laneOutside(const Automation& lane, const std::vector<ClipSpan>& spans) {
    double previous = lane.startValue();
    for (const AutoPoint& point : lane.points) {
        const bool inside = std::ranges::any_of(spans, [&](const ClipSpan& span) {
            return span.start - 1e-9 <= point.time && point.time <= span.start + span.length + 1e-9;
        });
        if (!inside && point.value != previous) return true;
        previous = point.value;
    }
    return false;
}

}  // namespace trell::AbletonWriter

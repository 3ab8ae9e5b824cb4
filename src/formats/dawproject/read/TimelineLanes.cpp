// The automation lanes of the time line and of its clips, and the ids of their points for the extension records.
#include <algorithm>

#include "base/Numbers.h"
#include "formats/dawproject/read/TimelineReader.h"
#include "formats/dawproject/read/Values.h"

namespace trell::DAWprojectReader {

namespace {

// How many points the element holds.
int64_t pointElements(XmlElement points) {
    int64_t count = 0;
    // Adding the bool counts a child only when its name ends in "Point", so a `Target` beside the
    // points is left out.
    for (const XmlElement& kid : points.kids()) count += kid.name().ends_with("Point");
    return count;
}

// A clip lane's points in the content, as the passes of the clip's loop play them: each pass starts at the value the
// content has where the pass begins, and ends, where it jumps back, at the value it has there.
std::vector<AutoPoint> unrolledPoints(const Automation& lane, const std::vector<LoopPass>& passes) {
    // For a loop from 0 to 4 played twice, with points at 1 and 3, the result has times 0, 1, 3,
    // 4, 4, 5, 7. The two at 4 are the end of one pass and the start of the next, in that order.
    std::vector<AutoPoint> points;
    for (size_t i = 0; i < passes.size(); ++i) {
        const LoopPass& pass = passes[i];
        const double end = pass.from + pass.length;
        const size_t first = points.size();
        for (const AutoPoint& point : lane.points) {
            // A pass takes its start but not its end, within the tolerance, so a point on the seam
            // isn't copied there as well.
            if (point.time < pass.from - 1e-9 || point.time >= end - 1e-9) continue;
            AutoPoint copy = point;
            copy.time = pass.at + (point.time - pass.from);
            points.push_back(copy);
        }
        // The size test must come first: a pass that copied no point has nothing at `first` to
        // look at. After this step each pass holds at least one point, which `points.back()` below
        // relies on.
        if (points.size() == first || points[first].time > pass.at + 1e-9) {
            points.insert(points.begin() + static_cast<std::ptrdiff_t>(first),
                          {.time = pass.at, .value = lane.valueAt(pass.from)});
        }
        // The last pass has no jump after it, and a point that holds already keeps its value up to
        // the seam.
        if (i + 1 < passes.size() && !points.back().hold) {
            points.push_back({.time = pass.at + pass.length, .value = lane.valueAt(end), .hold = true});
        }
    }
    return points;
}

}  // namespace

// Times go through three stages: into the content's unit, then to the clip's start, then into
// beats. The order matters, because the play start and the loop are in the content's unit.
void TimelineReader::clipLane(XmlElement points, const MidiClipPtr& made, const ClipFacts& facts) {
    AutomationPtr lane;
    // Without a tempo map the times stay in the lane's own unit, for the clip's clock to convert.
    if (made) lane = exprLane(points, nullptr);
    if (!lane) {
        ++made_.losses.clipLanes;
        return;
    }
    const ContentClock clock(transport_.tempo, facts);
    const bool inSeconds = points.attr("timeUnit").value_or(facts.contentUnit) == "seconds";
    for (AutoPoint& point : lane->points) point.time = clock.inContentUnit(point.time, inSeconds);
    // `repeats` is true only for a clip with a loop, so the loop can be dereferenced. The passes
    // already count from the clip's start; only the other branch has to subtract the play start.
    if (facts.repeats(transport_.tempo)) {
        lane->points =
            unrolledPoints(*lane, loopPasses(clock.contentLength(made->length), facts.playStart, *facts.loop));
    } else {
        for (AutoPoint& point : lane->points) point.time -= facts.playStart;
    }
    for (AutoPoint& point : lane->points) point.time = clock.clipBeats(point.time);
    made->automation.push_back(lane);
    keepID(points, lane);
}

// An expression lane goes to the channel of the track around it, a parameter lane to the channel
// its parameter was registered with, whatever track it lies under.
void TimelineReader::pointsLane(XmlElement points, const std::string& unit, const std::optional<std::string>& track) {
    const XmlElement target = points.child("Target");
    const std::string laneUnit(points.attr("timeUnit").value_or(unit));
    if (target.attr("expression")) {
        AutomationPtr lane = exprLane(points, laneUnit == "seconds" ? &transport_.tempo : nullptr);
        const auto owner = structure_.trackById.find(track.value_or(""));
        if (lane && owner != structure_.trackById.end()) {
            owner->second->channel->automation.push_back(lane);
            keepID(points, lane);
        } else {
            ++made_.losses.lostLanes;
        }
        return;
    }
    const auto parameter = target.attr("parameter");
    const auto entry = parameter ? structure_.params.find(std::string(*parameter)) : structure_.params.end();
    if (entry == structure_.params.end()) {
        ++made_.losses.lostLanes;
        return;
    }
    const ParamInfo& info = entry->second;
    // An empty `unit` counts as none and falls back to the parameter's own.
    const std::string valueUnit(points.attr("unit").value_or("").empty() ? info.unit : *points.attr("unit"));
    const bool decibel = (info.kind == AutoKind::volume || info.kind == AutoKind::send) && valueUnit == "decibel";
    std::vector<AutoPoint> read = parsePoints(points, laneUnit == "seconds" ? &transport_.tempo : nullptr, decibel);
    // Has to run while the values are still decibels, before the loop below turns them into gain.
    if (decibel) read = dbRamps(read);
    for (AutoPoint& point : read) {
        if (decibel) {
            // Infinite decibels stand for silence and skip the conversion.
            point.value = std::isinf(point.value) ? 0 : gainFromDB(point.value);
        } else if (info.kind == AutoKind::pan && valueUnit == "normalized") {
            // 0 becomes -1, 0.5 the centre 0, and 1 stays 1.
            point.value = 2 * point.value - 1;
        } else if (info.kind == AutoKind::pluginParam && valueUnit != "normalized" && info.lo && info.hi &&
                   *info.lo < *info.hi) {
            // With a range of 20 to 220, 70 becomes 0.25. Without a known, rising range the value
            // stays as read, which also rules out dividing by zero.
            point.value = (point.value - *info.lo) / (*info.hi - *info.lo);
        }
    }
    // A known parameter without points makes no lane and isn't counted as lost.
    if (read.empty()) return;
    auto lane = std::make_shared<Automation>(AutoTarget{.kind = info.kind,
                                                        .send = info.send,
                                                        .plugin = info.plugin,
                                                        .paramID = info.paramID,
                                                        .paramName = info.name},
                                             std::move(read), std::nullopt, "dawproject");
    info.ch->automation.push_back(lane);
    keepID(points, lane);
}

// Null means an expression not carried here, a controller lane without a number, or no points;
// both callers count it as a loss.
AutomationPtr TimelineReader::exprLane(XmlElement points, const TempoMap* tempo) {
    const XmlElement target = points.child("Target");
    const std::string_view expression = target.attr("expression").value_or("");
    AutoKind kind;
    if (expression == "channelController") {
        if (!target.attr("controller")) return nullptr;
        kind = AutoKind::midiCC;
    } else if (expression == "pitchBend") {
        kind = AutoKind::pitchBend;
    } else if (expression == "channelPressure") {
        kind = AutoKind::channelPressure;
    } else {
        return nullptr;
    }
    std::vector<AutoPoint> read = parsePoints(points, tempo, false);
    if (read.empty()) return nullptr;
    const std::string_view unit = points.attr("unit").value_or("");
    const bool bend = kind == AutoKind::pitchBend;
    bool scaled = unit == "normalized";
    bool bendUnits = false;
    // With no unit stated, the values decide. Bends all within -1 to 1 are scaled by 8192; other
    // lanes with nothing above 1 count as normalized, so a lane of just 0 and 1 becomes 0 and 127.
    if (unit.empty()) {
        if (bend) {
            bendUnits = std::ranges::all_of(read, [](const AutoPoint& p) { return p.value >= -1 && p.value <= 1; });
        } else {
            scaled = std::ranges::none_of(read, [](const AutoPoint& p) { return p.value > 1; });
        }
    }
    for (AutoPoint& point : read) {
        if (scaled) {
            // A normalized bend of 0.5 becomes 0, and 1 becomes 8192, which the clamp below brings
            // to 8191.
            point.value = bend ? point.value * 16384 - 8192 : point.value * 127;
        } else if (bendUnits) {
            point.value *= 8192;
        }
        point.value = bend ? std::clamp(point.value, -8192.0, 8191.0) : std::clamp(point.value, 0.0, 127.0);
    }
    AutoTarget laneTarget{.kind = kind, .midiChannel = truncated(numberAt(target, "channel", 0))};
    if (kind == AutoKind::midiCC) laneTarget.controller = truncated(numberAt(target, "controller", 0));
    return std::make_shared<Automation>(std::move(laneTarget), std::move(read), std::nullopt, "dawproject");
}

void TimelineReader::keepID(XmlElement points, const AutomationPtr& lane) {
    const auto pointsID = points.attr("id");
    // The count is of the document's elements, since the lane may hold more after unrolling. A
    // repeated id replaces the earlier entry.
    if (pointsID && !pointsID->empty()) made_.laneIDs[std::string(*pointsID)] = {lane, pointElements(points)};
}

}  // namespace trell::DAWprojectReader

// Automation: the envelopes of a track's mixer and devices, and the MIDI controller envelopes of its clips.
#include "formats/live/read/Envelopes.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/Collections.h"
#include "base/NumberText.h"
#include "base/Numbers.h"
#include "devices/stock/automation/LiveLanes.h"
#include "formats/live/format/Elements.h"
#include "formats/live/format/Values.h"
#include "formats/live/read/Values.h"
#include "model/Flatten.h"
#include "model/LiveTaper.h"

namespace trell::AbletonReader {
namespace {

constexpr double epsilon = 1e-9;

// An attribute's text as a value: a number, or "true" (1) or "false" (0); 0 when it is missing or neither.
double valueAt(const char* text) {
    if (text && (*text == 't' || *text == 'f')) return numberOf(std::string_view(text)).value_or(0);
    return numberOr(text, 0);
}

// An element's time, null for one without: what makes it an event. Looked for inline, as every element of an
// envelope is asked.
[[gnu::always_inline]] inline const char* timeText(XmlElement element) {
    static constexpr std::string_view time[] = {"Time"};
    return element.attrTexts(time)[0];
}

double eventTime(XmlElement event) { return eventTimeOr(timeText(event), 0); }
double eventValue(XmlElement event) { return numberOf(event.attr("Value")).value_or(0); }

// Whether an event lies after the value before the song; a time that does not read counts as one that does. An
// element without a time is no event.
bool playsInSong(XmlElement event) {
    const char* const text = timeText(event);
    if (!text) return false;
    const auto time = eventTimeOf(text);
    return !time || !LiveFormat::isDefaultEvent(*time);
}

std::optional<BezierCurve> curveOf(XmlElement event) {
    if (!event.attr("CurveControl1X")) return std::nullopt;
    const auto number = [&](std::string_view name) { return parseDouble(event.attr(name).value_or("")).value_or(0); };
    return BezierCurve{number("CurveControl1X"), number("CurveControl1Y"), number("CurveControl2X"),
                       number("CurveControl2Y")};
}

constexpr std::string_view eventAttributes[] = {"Time",           "Value",          "CurveControl1X",
                                                "CurveControl1Y", "CurveControl2X", "CurveControl2Y"};

// What a lane takes of an event, its attributes read in one pass; its time as stored. An element without a time is no
// event and adds nothing.
void addPoint(XmlElement event, std::vector<AutoPoint>& points) {
    const auto found = event.attrTexts(eventAttributes);
    if (!found[0]) return;
    AutoPoint& point = points.emplace_back(
        AutoPoint{.time = eventTimeOr(found[0], 0), .value = valueAt(found[1]), .hold = !event.named("FloatEvent")});
    if (found[2])
        point.curve =
            BezierCurve{numberOr(found[2], 0), numberOr(found[3], 0), numberOr(found[4], 0), numberOr(found[5], 0)};
}

// Inline, as every element that may be a parameter is asked.
[[gnu::always_inline]] inline ParameterParts partsOf(XmlElement element) {
    static constexpr std::string_view names[] = {"AutomationTarget"};
    return {.element = element, .target = element.firstKids(names)[0]};
}

// Children of a device that hold no parameters of its own: its racks' chains, its switch and its plug-in's list.
bool holdsNoOwnParameters(XmlElement kid) {
    return kid.named("Branches") || kid.named("Devices") || kid.named("On") || kid.named("ParameterList");
}

// Calls `visit(parameter)` for each parameter below the device in document order. The walk does not go below a
// parameter. Inline, as every device's many parameters are asked.
template <class Visit>
void visitParameters(XmlElement device, Visit visit) {
    device.walkBelow([&](XmlElement kid) {
        if (holdsNoOwnParameters(kid)) return false;
        const ParameterParts parts = partsOf(kid);
        if (!parts.target) return true;
        visit(parts);
        return false;
    });
}

// A parameter's path inside its device: the names of the elements from the device down to it.
std::string pathOf(XmlElement device, XmlElement parameter) {
    std::vector<std::string_view> names;
    for (XmlElement step = parameter; step && step != device; step = step.parent()) names.push_back(step.name());
    std::string path;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (!path.empty()) path += '/';
        path += *name;
    }
    return path;
}

// A plug-in parameter's identifier; a negative one is the same 32 bits unsigned.
std::string pluginParameterID(std::string_view text) {
    const auto number = parseInteger(text);
    if (number && *number < 0) return std::to_string(unsigned32(*number));
    return std::string(text);
}

// Whether a curve runs over the start or end of a segment, where the lane is cut. The points are in time order, so
// only the pair of points around a boundary can enclose it.
bool curveCrossesSegments(const std::vector<AutoPoint>& points, const std::vector<Segment>& segments) {
    const auto encloses = [&](double boundary) {
        const auto after = std::ranges::partition_point(
            points, [&](const AutoPoint& point) { return point.time + epsilon < boundary; });
        if (after == points.begin() || after == points.end()) return false;
        return std::prev(after)->curve && boundary < after->time - epsilon;
    };
    return std::ranges::any_of(segments,
                               [&](const Segment& segment) { return encloses(segment.from) || encloses(segment.to); });
}

// A clip's lane, read on the clip's content time, placed where its segments play.
AutomationPtr placed(const Automation& content, const std::vector<Segment>& segments, Budget& budget) {
    if (segments.size() == 1 && std::abs(segments[0].at) < epsilon && std::abs(segments[0].from) < epsilon)
        return content.copy();
    auto lane =
        std::make_shared<Automation>(content.target, std::vector<AutoPoint>{}, content.defaultValue, content.source);
    if (segments.empty()) return lane;
    AutomationPtr source = content.copy();
    if (curveCrossesSegments(source->points, segments)) flattenLane(*source, curveSteps);
    // The points are in time order: the last is the latest.
    const auto reachesEnd = [&](double end) {
        return !source->points.empty() && source->points.back().time >= end - epsilon;
    };
    for (const Segment& segment : segments) {
        const auto first = std::ranges::lower_bound(source->points, segment.from - epsilon, {}, &AutoPoint::time);
        const auto end = std::ranges::lower_bound(source->points, segment.to - epsilon, {}, &AutoPoint::time);
        budget.spend(static_cast<double>(end - first) + 2);
        if (first == end || first->time > segment.from + epsilon)
            lane->points.push_back({segment.at, source->valueAt(segment.from)});
        for (auto point = first; point < end; ++point) {
            AutoPoint shifted = *point;
            shifted.time = segment.at + point->time - segment.from;
            lane->points.push_back(shifted);
        }
        if (segments.size() > 1 || reachesEnd(segment.to))
            lane->points.push_back({segment.at + segment.to - segment.from, source->valueAt(segment.to)});
    }
    lane->defaultValue = source->valueAt(segments.front().from);
    return lane;
}

// An envelope's target as the document holds it; null for none.
const char* pointeeText(XmlElement envelope) {
    static constexpr std::string_view value[] = {LiveFormat::valueAttribute};
    return envelope.child(LiveFormat::pointeePath).attrTexts(value)[0];
}

}  // namespace

EnvelopeIndex EnvelopeIndex::of(XmlElement container) {
    EnvelopeIndex index{.container = container};
    // Live keeps a track's envelopes together, apart from its clips and their notes.
    container.child("AutomationEnvelopes").forEachDescendant("AutomationEnvelope", [&](XmlElement envelope) {
        index.add(TargetId(pointeeText(envelope)), envelope);
    });
    // Sorting keeps each target's envelopes in document order, and the first of them counts. Live writes a track's
    // few envelopes mostly in the order of their targets already.
    if (!std::ranges::is_sorted(index.envelopes, {}, &std::pair<TargetId, XmlElement>::first))
        std::ranges::stable_sort(index.envelopes, {}, &std::pair<TargetId, XmlElement>::first);
    const auto repeated = std::ranges::unique(index.envelopes, {}, &std::pair<TargetId, XmlElement>::first);
    index.envelopes.erase(repeated.begin(), repeated.end());
    return index;
}

void TargetIds::insertBeyond(const TargetId& id) {
    if (id.number_ == TargetId::none) {
        others_.emplace(id.text_);
        return;
    }
    const size_t word = id.number_ / wordBits;
    if (word >= words_.size()) words_.resize(std::max(word + 1, words_.size() * 2));
    words_[word] |= bitOf(id.number_);
}

bool TargetIds::contains(const TargetId& id) const {
    if (id.number_ == TargetId::none) return others_.contains(id.text_);
    const size_t word = id.number_ / wordBits;
    return word < words_.size() && (words_[word] & bitOf(id.number_));
}

XmlElement EnvelopeIndex::find(const TargetId& id) const {
    const auto found = std::ranges::lower_bound(envelopes, id, {}, &std::pair<TargetId, XmlElement>::first);
    return found != envelopes.end() && found->first == id ? found->second : XmlElement();
}

std::vector<XmlElement> EnvelopeReader::eventEls(XmlElement container, XmlElement parameter,
                                                 std::optional<std::string_view> only) {
    if (!parameter) return {};
    return eventsOf(container, partsOf(parameter), only);
}

std::vector<XmlElement> EnvelopeReader::eventsOf(XmlElement container, const ParameterParts& parameter,
                                                 std::optional<std::string_view> only) {
    if (const XmlElement envelope = envelopeOf(container, parameter)) return eventsIn(envelope, only);
    return arrangerEvents(parameter.element);
}

std::vector<XmlElement> EnvelopeReader::eventsIn(XmlElement envelope, std::optional<std::string_view> only) {
    std::vector<XmlElement> found;
    envelope.walkBelow([&](XmlElement event) {
        if (timeText(event) && (!only || event.named(*only))) found.push_back(event);
        return true;
    });
    return found;
}

std::vector<XmlElement> EnvelopeReader::arrangerEvents(XmlElement parameter) const {
    std::vector<XmlElement> found;
    // Most older parameters hold only the value before the song, which makes no lane: no list is made for them.
    if (!ownEventsPlay(parameter)) return found;
    for (XmlElement event = ownEvents(parameter).firstKid(); event; event = event.nextKid()) {
        if (timeText(event)) found.push_back(event);
    }
    return found;
}

std::vector<Event> EnvelopeReader::events(XmlElement container, XmlElement parameter, std::string_view only) {
    std::vector<Event> pairs;
    for (const XmlElement event : eventEls(container, parameter, only))
        pairs.push_back({std::max(eventTime(event), 0.0), std::string(event.attr("Value").value_or(""))});
    return pairs;
}

std::vector<AutoPoint> EnvelopeReader::pointsIn(XmlElement envelope, XmlElement parameter) const {
    std::vector<AutoPoint> points;
    if (envelope) {
        // Live keeps the events in one list, whose length makes room for them; others below the envelope count too.
        size_t listed = 0;
        for (XmlElement event = envelope.child("Automation/Events").firstKid(); event; event = event.nextKid())
            ++listed;
        points.reserve(listed);
        envelope.walkBelow([&](XmlElement event) {
            addPoint(event, points);
            return true;
        });
    } else if (ownEventsPlay(parameter)) {
        for (XmlElement event = ownEvents(parameter).firstKid(); event; event = event.nextKid())
            addPoint(event, points);
    }
    return points;
}

AutomationPtr EnvelopeReader::lane(XmlElement container, XmlElement parameter, AutoTarget target, Convert convert) {
    if (!parameter) return nullptr;
    const ParameterParts parts = partsOf(parameter);
    std::vector<AutoPoint> points = pointsIn(envelopeOf(container, parts), parameter);
    // Most parameters have no events: their targets are neither copied nor moved.
    if (points.empty()) return nullptr;
    return laneOf(std::move(points), std::move(target), convert);
}

AutomationPtr EnvelopeReader::laneOf(std::vector<AutoPoint> points, AutoTarget target, Convert convert) {
    if (points.empty()) return nullptr;
    if (!std::ranges::is_sorted(points, {}, &AutoPoint::time)) std::ranges::stable_sort(points, {}, &AutoPoint::time);
    // The events before the song give the default and leave the list, where the others move up in place.
    std::optional<double> defaultValue;
    size_t kept = 0;
    for (AutoPoint& point : points) {
        if (convert) point.value = convert(point.value);
        if (LiveFormat::isDefaultEvent(point.time)) {
            defaultValue = point.value;
            continue;
        }
        point.time = std::max(point.time, 0.0);
        points[kept++] = point;
    }
    points.resize(kept);
    if (points.empty()) return nullptr;
    auto made = std::make_shared<Automation>(std::move(target), std::move(points), defaultValue, "ableton");
    if (isFader(made->target.kind)) LiveTaper::readLane(*made);
    return made;
}

void EnvelopeReader::channelLanes(XmlElement track, XmlElement mixer, Channel& channel,
                                  const std::vector<XmlElement>& devices, bool isMaster) {
    const auto add = [&](AutomationPtr made) {
        if (made) channel.automation.push_back(std::move(made));
    };
    add(lane(track, mixer.child("Volume"), {.kind = AutoKind::volume}));
    add(lane(track, mixer.child("Pan"), {.kind = AutoKind::pan}));
    if (isMaster) {
        eventEls(track, mixer.child("TimeSignature"), std::nullopt);
    } else {
        add(lane(track, mixer.child("Speaker"), {.kind = AutoKind::mute}, [](double on) { return 1 - on; }));
    }
    for (size_t index = 0; index < devices.size() && index < channel.plugins.size(); ++index) {
        const PluginPtr& plugin = channel.plugins[index];
        const XmlElement device = devices[index];
        add(lane(track, device.child("On"), {.kind = AutoKind::pluginEnabled, .plugin = plugin}));
        if (contains(LiveFormat::pluginDevices, device.name())) {
            pluginParameterLanes(track, device, plugin, channel);
        } else {
            nativeParameterLanes(track, device, plugin, channel);
        }
    }
}

// A plug-in's parameters are looked up by their values' targets; most have no lane, and then no texts are made.
void EnvelopeReader::pluginParameterLanes(XmlElement track, XmlElement device, const PluginPtr& plugin,
                                          Channel& channel) {
    for (XmlElement list = device.child("ParameterList"); list; list = list.nextSibling("ParameterList")) {
        for (XmlElement parameter = list.child("PluginFloatParameter"); parameter;
             parameter = parameter.nextSibling("PluginFloatParameter")) {
            const auto id = parameter.value("ParameterId");
            if (!id || *id == "-1") continue;
            const ParameterParts value = partsOf(parameter.child("ParameterValue"));
            std::vector<AutoPoint> points = pointsIn(envelopeOf(track, value), value.element);
            if (points.empty()) continue;
            AutomationPtr made = laneOf(std::move(points),
                                        {.kind = AutoKind::pluginParam,
                                         .plugin = plugin,
                                         .paramID = pluginParameterID(*id),
                                         .paramName = std::string(parameter.value("ParameterName").value_or(""))},
                                        nullptr);
            if (made) channel.automation.push_back(std::move(made));
        }
    }
}

// A native device's parameters are found by a walk over its elements. Most have no events: they are told so inline,
// and the texts of a lane are made only for those that have some.
void EnvelopeReader::nativeParameterLanes(XmlElement track, XmlElement device, const PluginPtr& plugin,
                                          Channel& channel) {
    visitParameters(device, [&](const ParameterParts& parameter) {
        const XmlElement envelope = envelopeOf(track, parameter);
        if (envelope || ownEventsPlay(parameter.element))
            nativeParameterLane(device, parameter, envelope, plugin, channel);
    });
}

void EnvelopeReader::nativeParameterLane(XmlElement device, const ParameterParts& parameter, XmlElement envelope,
                                         const PluginPtr& plugin, Channel& channel) {
    std::vector<AutoPoint> points = pointsIn(envelope, parameter.element);
    if (points.empty()) return;
    const std::string where = pathOf(device, parameter.element);
    AutomationPtr native = laneOf(std::move(points),
                                  {.kind = AutoKind::nativeParam,
                                   .plugin = plugin,
                                   .paramID = std::string(device.name()) + "." + where,
                                   .paramName = where,
                                   .lo = parameter.element.dbl("MidiControllerRange/Min", 0),
                                   .hi = parameter.element.dbl("MidiControllerRange/Max", 1)},
                                  nullptr);
    if (!native) return;
    if (plugin->stock) {
        const StockFX::ParameterReader read = [device](std::string_view at) { return manual(device, at); };
        const StockAuto::LiveParameter live{device.name(), where, read, LiveFormat::deviceSampleRate};
        std::vector<AutomationPtr> stock = StockAuto::liveReader(*native, plugin, live);
        if (!stock.empty()) {
            for (AutomationPtr& made : stock) channel.automation.push_back(std::move(made));
            return;
        }
    }
    channel.automation.push_back(std::move(native));
}

EnvelopeReader::EnvelopeReader(std::span<const XmlElement> arrangers) {
    for (const XmlElement arranger : arrangers) {
        bool played = false;
        static constexpr std::string_view events[] = {"Events"};
        for (XmlElement event = arranger.firstKids(events)[0].firstKid(); event && !played; event = event.nextKid())
            played = playsInSong(event);
        if (!played) continue;
        const XmlElement parameter = arranger.parent();
        if (parameter.child(LiveFormat::arrangerAutomation) == arranger) playing_.insert(parameter);
        const char* const text = parameter.child("AutomationTarget").attrTexts(idAttribute)[0];
        if (!text) continue;
        // What an `ArrangerAutomation` holds is no parameter: a parameter's own events, or the arrangement's clips,
        // whose envelopes name their targets from outside. One inside another is passed over.
        std::vector<XmlElement> above;
        for (XmlElement step = parameter; step; step = step.parent()) above.push_back(step);
        if (std::ranges::any_of(above, [](XmlElement step) { return step.named(LiveFormat::arrangerAutomation); }))
            continue;
        const TargetId target(text);
        for (const XmlElement step : above) eventsOnParameters_[step].push_back(target);
    }
}

int EnvelopeReader::unmappedLanes(XmlElement track) {
    int count = 0;
    // Live 9 keeps the events on the parameter itself, wherever it lies in the track.
    const auto own = eventsOnParameters_.find(track);
    std::set<TargetId> enveloped;
    track.forEachAlong(LiveFormat::trackEnvelopesPath, [&](XmlElement envelope) {
        const TargetId target(pointeeText(envelope));
        if (!mapped_.contains(target)) {
            bool played = false;
            envelope.walkBelow([&](XmlElement event) {
                played = played || playsInSong(event);
                return !played;
            });
            count += played;
        }
        if (own != eventsOnParameters_.end()) enveloped.insert(target);
    });
    if (own != eventsOnParameters_.end()) {
        for (const TargetId& target : own->second) count += !mapped_.contains(target) && !enveloped.contains(target);
    }
    return count;
}

ClipLanes EnvelopeReader::clipLanes(XmlElement clip, const std::vector<Segment>& segments,
                                    const ControllerTargets& controllers) {
    ClipLanes result;
    clip.forEachAlong(LiveFormat::clipEnvelopesPath, [&](XmlElement envelope) {
        const auto pointee = envelope.value(LiveFormat::pointeePath);
        if (!pointee) return;
        const auto index = controllers.find(*pointee);
        if (index == controllers.end()) return;
        AutoTarget target;
        if (index->second == LiveFormat::pitchBendTarget) {
            target.kind = AutoKind::pitchBend;
        } else if (index->second == LiveFormat::channelPressureTarget) {
            target.kind = AutoKind::channelPressure;
        } else if (index->second > LiveFormat::firstControllerTarget &&
                   index->second < LiveFormat::controllerTargetCount) {
            target.kind = AutoKind::midiCC;
            target.controller = index->second - LiveFormat::firstControllerTarget;
        } else {
            return;
        }
        std::vector<XmlElement> found;
        for (const XmlElement event : envelope.descendants("FloatEvent")) {
            if (timeText(event)) found.push_back(event);
        }
        std::ranges::stable_sort(found, {}, eventTime);
        std::optional<double> defaultValue;
        std::vector<AutoPoint> points;
        for (const XmlElement event : found) {
            if (LiveFormat::isDefaultEvent(eventTime(event))) {
                defaultValue = eventValue(event);
            } else {
                points.push_back({.time = eventTime(event), .value = eventValue(event), .curve = curveOf(event)});
            }
        }
        result.carried.emplace(*pointee);
        if (points.empty()) return;
        const Automation content(std::move(target), std::move(points), defaultValue, "ableton");
        result.lanes.push_back(placed(content, segments, points_));
    });
    return result;
}

void EnvelopeReader::countClipEnvelopes(XmlElement clip, const std::set<std::string, std::less<>>& carried) {
    clip.forEachAlong(LiveFormat::clipEnvelopesPath, [&](XmlElement envelope) {
        if (!envelope.child("Automation/Events").firstKid()) return;
        const auto pointee = envelope.value(LiveFormat::pointeePath);
        if (!pointee || !carried.contains(*pointee)) ++clipEnvelopes_;
    });
}

}  // namespace trell::AbletonReader

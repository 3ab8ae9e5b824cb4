// Automation: the envelopes of a track's mixer and devices, and the MIDI controller envelopes of its clips.
#include "formats/live/read/Envelopes.h"

#include "base/NumberText.h"
#include "devices/stock/automation/LiveLanes.h"
#include "formats/live/format/Elements.h"
#include "formats/live/format/Values.h"
#include "formats/live/read/Values.h"
#include "model/Flatten.h"
#include "model/LiveTaper.h"

namespace trell::AbletonReader {
namespace {

constexpr double epsilon = 1e-9;

double eventTime(XmlElement event) { return parseDouble(event.attr("Time").value_or("")).value_or(0); }
double eventValue(XmlElement event) { return numberOf(event.attr("Value")).value_or(0); }

// Whether an event lies after the value before the song; a time that does not read counts as one that does.
bool playsInSong(XmlElement event) {
    const auto time = parseDouble(event.attr("Time").value_or(""));
    return !time || !LiveFormat::isDefaultEvent(*time);
}

std::optional<BezierCurve> curveOf(XmlElement event) {
    if (!event.attr("CurveControl1X")) return std::nullopt;
    const auto number = [&](std::string_view name) { return parseDouble(event.attr(name).value_or("")).value_or(0); };
    return BezierCurve{number("CurveControl1X"), number("CurveControl1Y"), number("CurveControl2X"),
                       number("CurveControl2Y")};
}

// The parameters of a device by their paths inside it; those of its racks' chains and plug-in lists are not its own.
// `path` is the element's own, and is given back as it came.
void collectParams(XmlElement element, std::string& path, std::vector<std::pair<std::string, XmlElement>>& found) {
    const size_t length = path.size();
    for (const XmlElement kid : element.kids()) {
        const std::string_view name = kid.name();
        if (name == "Branches" || name == "Devices" || name == "On" || name == "ParameterList") continue;
        if (length > 0) path += '/';
        path += name;
        if (kid.child("AutomationTarget")) {
            found.emplace_back(path, kid);
        } else {
            collectParams(kid, path, found);
        }
        path.resize(length);
    }
}

// A plug-in parameter's identifier; a negative one is the same 32 bits unsigned.
std::optional<std::string> pluginParameterID(XmlElement parameter) {
    const auto text = parameter.value("ParameterId");
    if (!text || *text == "-1") return std::nullopt;
    const auto number = parseInteger(*text);
    if (number && *number < 0) return std::to_string(*number + (int64_t{1} << 32));
    return std::string(*text);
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

}  // namespace

XmlElement EnvelopeReader::envelopeFor(XmlElement container, std::string_view id) {
    if (index_.container != container) {
        index_.envelopes.clear();
        // Live keeps a track's envelopes together, apart from its clips and their notes.
        for (const XmlElement envelope : container.child("AutomationEnvelopes").descendants("AutomationEnvelope"))
            index_.envelopes.try_emplace(std::string(envelope.value(LiveFormat::pointeePath).value_or("")), envelope);
        index_.container = container;
    }
    const auto found = index_.envelopes.find(id);
    return found == index_.envelopes.end() ? XmlElement() : found->second;
}

std::vector<XmlElement> EnvelopeReader::eventEls(XmlElement container, XmlElement parameter,
                                                 std::optional<std::string_view> only) {
    if (!parameter) return {};
    std::vector<XmlElement> found;
    if (const auto id = parameter.child("AutomationTarget").attr("Id")) {
        mapped_.emplace(*id);
        if (const XmlElement envelope = envelopeFor(container, *id)) {
            for (const XmlElement event : envelope.iterAll()) {
                if (event.attr("Time") && (!only || event.name() == *only)) found.push_back(event);
            }
            return found;
        }
    }
    bool inSong = false;
    for (const XmlElement event : parameter.child("ArrangerAutomation/Events").kids()) {
        if (!event.attr("Time")) continue;
        found.push_back(event);
        inSong = inSong || playsInSong(event);
    }
    return inSong ? found : std::vector<XmlElement>{};
}

std::vector<Event> EnvelopeReader::events(XmlElement container, XmlElement parameter, std::string_view only) {
    std::vector<Event> pairs;
    for (const XmlElement event : eventEls(container, parameter, only))
        pairs.push_back({std::max(eventTime(event), 0.0), std::string(event.attr("Value").value_or(""))});
    return pairs;
}

AutomationPtr EnvelopeReader::lane(XmlElement container, XmlElement parameter, AutoTarget target,
                                   const Convert& convert) {
    std::vector<std::pair<double, XmlElement>> found;
    for (const XmlElement event : eventEls(container, parameter, std::nullopt))
        found.emplace_back(eventTime(event), event);
    if (!std::ranges::is_sorted(found, {}, &std::pair<double, XmlElement>::first))
        std::ranges::stable_sort(found, {}, &std::pair<double, XmlElement>::first);
    std::optional<double> defaultValue;
    std::vector<AutoPoint> points;
    for (const auto& [time, event] : found) {
        const double value = convert ? convert(eventValue(event)) : eventValue(event);
        if (LiveFormat::isDefaultEvent(time)) {
            defaultValue = value;
            continue;
        }
        points.push_back({.time = std::max(time, 0.0),
                          .value = value,
                          .hold = event.name() != "FloatEvent",
                          .curve = curveOf(event)});
    }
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
            for (const XmlElement parameter : device.all("ParameterList/PluginFloatParameter")) {
                const auto id = pluginParameterID(parameter);
                if (!id) continue;
                add(lane(track, parameter.child("ParameterValue"),
                         {.kind = AutoKind::pluginParam,
                          .plugin = plugin,
                          .paramID = *id,
                          .paramName = std::string(parameter.value("ParameterName").value_or(""))}));
            }
            continue;
        }
        std::vector<std::pair<std::string, XmlElement>> parameters;
        std::string path;
        collectParams(device, path, parameters);
        for (const auto& [where, parameter] : parameters) {
            AutomationPtr native = lane(track, parameter, {.kind = AutoKind::nativeParam, .plugin = plugin});
            if (!native) continue;
            native->target.paramID = std::string(device.name()) + "." + where;
            native->target.paramName = where;
            native->target.lo = parameter.dbl("MidiControllerRange/Min", 0);
            native->target.hi = parameter.dbl("MidiControllerRange/Max", 1);
            if (plugin->stock) {
                const StockFX::ParameterReader read = [device](std::string_view at) { return manual(device, at); };
                const StockAuto::LiveParameter live{device.name(), where, read, LiveFormat::deviceSampleRate};
                std::vector<AutomationPtr> stock = StockAuto::liveReader(*native, plugin, live);
                if (!stock.empty()) {
                    for (AutomationPtr& made : stock) add(std::move(made));
                    continue;
                }
            }
            add(std::move(native));
        }
    }
}

int EnvelopeReader::unmappedLanes(XmlElement track) {
    const auto inSong = [](const std::vector<XmlElement>& events) {
        return std::ranges::any_of(events, [](XmlElement event) { return event.attr("Time") && playsInSong(event); });
    };
    int count = 0;
    std::set<std::string, std::less<>> enveloped;
    for (const XmlElement envelope : track.all(LiveFormat::trackEnvelopesPath)) {
        std::string target(envelope.value(LiveFormat::pointeePath).value_or(""));
        if (!mapped_.contains(target) && inSong(envelope.iterAll())) ++count;
        enveloped.insert(std::move(target));
    }
    // Live 9 keeps the events on the parameter itself, wherever it lies in the track.
    for (const XmlElement arranger : track.descendants("ArrangerAutomation")) {
        const auto target = arranger.parent().child("AutomationTarget").attr("Id");
        if (!target || mapped_.contains(std::string(*target)) || enveloped.contains(*target)) continue;
        if (inSong(arranger.child("Events").kids())) ++count;
    }
    return count;
}

ClipLanes EnvelopeReader::clipLanes(XmlElement clip, const std::vector<Segment>& segments,
                                    const ControllerTargets& controllers) {
    ClipLanes result;
    for (const XmlElement envelope : clip.all(LiveFormat::clipEnvelopesPath)) {
        const auto pointee = envelope.value(LiveFormat::pointeePath);
        if (!pointee) continue;
        const auto index = controllers.find(*pointee);
        if (index == controllers.end()) continue;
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
            continue;
        }
        std::vector<XmlElement> found;
        for (const XmlElement event : envelope.descendants("FloatEvent")) {
            if (event.attr("Time")) found.push_back(event);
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
        if (points.empty()) continue;
        const Automation content(std::move(target), std::move(points), defaultValue, "ableton");
        result.lanes.push_back(placed(content, segments, points_));
    }
    return result;
}

void EnvelopeReader::countClipEnvelopes(XmlElement clip, const std::set<std::string, std::less<>>& carried) {
    for (const XmlElement envelope : clip.all(LiveFormat::clipEnvelopesPath)) {
        if (envelope.child("Automation/Events").kids().empty()) continue;
        const auto pointee = envelope.value(LiveFormat::pointeePath);
        if (!pointee || !carried.contains(*pointee)) ++clipEnvelopes_;
    }
}

}  // namespace trell::AbletonReader

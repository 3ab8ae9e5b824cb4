#include <fmt/format.h>

#include "base/ConversionError.h"
#include "devices/stock/automation/LiveLanes.h"
#include "formats/live/write/Writer.h"
#include "model/LiveTaper.h"

namespace trell::AbletonWriter {

XmlElement W::env(XmlElement track, XmlElement target) {
    const auto id = target.child("AutomationTarget").attr("Id");
    const XmlElement list = track.child("AutomationEnvelopes/Envelopes");
    if (!target || !id || !list) throw ConversionError("Live template MainTrack layout");
    XmlElement envelope;
    for (const XmlElement& existing : list.kids()) {
        if (existing.value("EnvelopeTarget/PointeeId") == *id) {
            envelope = existing;
            break;
        }
    }
    if (!envelope) {
        const auto count = list.kids().size();
        envelope = add(list, "AutomationEnvelope", std::nullopt, {{"Id", std::to_string(count)}});
        add(add(envelope, "EnvelopeTarget"), "PointeeId", std::string(*id));
        const XmlElement automation = add(envelope, "Automation");
        add(automation, "Events");
        const XmlElement view = add(automation, "AutomationTransformViewState");
        add(view, "IsTransformPending", false);
        add(view, "TimeAndValueTransforms");
    }
    const XmlElement events = envelope.child("Automation/Events");
    if (!events) throw ConversionError("Live template envelope layout");
    events.removeChildren();
    return events;
}

int W::floatEvents(XmlElement events, const Automation& lane, bool clip, const std::function<double(double)>& map) {
    std::vector<AutoPoint> later;
    std::vector<AutoPoint> earlier;
    for (const AutoPoint& point : lane.points) (point.time >= 0 ? later : earlier).push_back(point);
    double s = lane.startValue();
    if (!earlier.empty()) {
        s = lane.valueAt(0);
        if (later.empty()) {
            later.push_back({.time = 0, .value = s, .hold = true});
        } else if (later.front().time > 0) {
            later.insert(later.begin(), {.time = 0, .value = s, .hold = earlier.back().hold});
        }
    } else if (clip && !later.empty() && later.front().time > 0 && map(s) != map(later.front().value)) {
        later.insert(later.begin(), {.time = 0, .value = s, .hold = true});
    }
    add(events, "FloatEvent", std::nullopt, {{"Id", "0"}, {"Time", beforeSong}, {"Value", num(map(s))}});
    int n = 1;
    for (size_t i = 0; i < later.size(); ++i) {
        const AutoPoint& point = later[i];
        const XmlElement event =
            add(events, "FloatEvent", std::nullopt,
                {{"Id", std::to_string(n++)}, {"Time", num(point.time)}, {"Value", num(map(point.value))}});
        if (!point.hold && point.curve) {
            event.setAttr("CurveControl1X", num(point.curve->x1));
            event.setAttr("CurveControl1Y", num(point.curve->y1));
            event.setAttr("CurveControl2X", num(point.curve->x2));
            event.setAttr("CurveControl2Y", num(point.curve->y2));
        } else if (point.hold && i + 1 < later.size()) {
            const AutoPoint& next = later[i + 1];
            if (next.time > point.time && next.value != point.value)
                add(events, "FloatEvent", std::nullopt,
                    {{"Id", std::to_string(n++)}, {"Time", num(next.time)}, {"Value", num(map(point.value))}});
        }
    }
    return n;
}

void W::lanes(XmlElement track, XmlElement mixer, const Channel& channel, const ReturnIndex& ridx,
              const DeviceMap& devices) {
    const std::vector<XmlElement> holders = mixer.all("Sends/TrackSendHolder");
    const std::string trackName(track.value("Name/EffectiveName").value_or("Main"));
    const double bpm = p.tempo.empty() ? defaultBPM : p.tempo.front().bpm;
    std::vector<std::pair<XmlElement, AutomationPtr>> stockTargets;

    for (const AutomationPtr& given : channel.automation) {
        AutomationPtr lane = given;
        const AutoTarget& aim = lane->target;
        XmlElement target;
        if (aim.kind == AutoKind::nativeParam && aim.paramID.starts_with("stock:")) {
            const std::string key = aim.paramID.substr(6);
            const PluginPtr plugin = aim.plugin.lock();
            const auto device = plugin ? devices.find(plugin->serial()) : devices.end();
            if (!plugin || device == devices.end() || !plugin->stock) {
                p.warnings.push_back(
                    fmt::format("automation of '{}' on '{}' not written: the device '{}' is not written to Live", key,
                                trackName, plugin ? plugin->name : "?"));
                continue;
            }
            if (lane->points.empty()) continue;
            const auto written = StockAuto::liveWriter(*lane, *plugin, device->second.name(), p.sampleRate, bpm);
            if (!written.lane) {
                p.warnings.push_back(
                    fmt::format("automation of '{}' on '{}' not written: {}", key, trackName, written.note));
                continue;
            }
            target = device->second.child(written.path);
            if (target) {
                const auto held = std::ranges::find(stockTargets, target, &std::pair<XmlElement, AutomationPtr>::first);
                if (held != stockTargets.end()) {
                    if (!StockAuto::samePoints(*held->second, *written.lane))
                        p.warnings.push_back(fmt::format("automation of '{}' on '{}' not written: Live's {} has one "
                                                         "parameter ({}) for it and another lane already",
                                                         key, trackName, device->second.name(), written.path));
                    continue;
                }
                stockTargets.emplace_back(target, written.lane);
            }
            if (!written.note.empty())
                p.warnings.push_back(fmt::format("automation of '{}' on '{}': {}", key, trackName, written.note));
            lane = written.lane;
        } else {
            switch (aim.kind) {
                case AutoKind::volume: target = mixer.child("Volume"); break;
                case AutoKind::pan: target = mixer.child("Pan"); break;
                case AutoKind::mute: target = mixer.child("Speaker"); break;
                case AutoKind::send: {
                    const TrackPtr to = aim.send.lock();
                    const auto index = to ? ridx.find(to->serial()) : ridx.end();
                    if (index != ridx.end() && index->second < static_cast<int>(holders.size()))
                        target = holders[index->second].child("Send");
                    break;
                }
                case AutoKind::pluginParam:
                case AutoKind::pluginEnabled: {
                    const PluginPtr plugin = aim.plugin.lock();
                    const auto device = plugin ? devices.find(plugin->serial()) : devices.end();
                    if (device == devices.end()) break;
                    if (aim.kind == AutoKind::pluginEnabled) {
                        target = device->second.child("On");
                        break;
                    }
                    const auto number = auParamID(aim.paramID);
                    if (!number) break;
                    const int64_t stored = *number > 2147483647 ? *number - 4294967296 : *number;
                    for (const XmlElement& entry : device->second.child("ParameterList").kids()) {
                        if (entry.value("ParameterId") == std::to_string(stored)) {
                            target = entry.child("ParameterValue");
                            break;
                        }
                    }
                    break;
                }
                default: break;
            }
        }
        if (isMIDI(aim.kind)) continue;
        if (!target || !target.child("AutomationTarget") || lane->points.empty()) {
            ++unwritten;
            continue;
        }
        const XmlElement events = env(track, target);
        int written = 0;
        switch (aim.kind) {
            case AutoKind::volume:
            case AutoKind::send: {
                const double top = aim.kind == AutoKind::volume ? volumeTop : 1.0;
                written = floatEvents(events, *LiveTaper::writeLane(*lane), false,
                                      [top](double v) { return std::clamp(v, faderFloor, top); });
                break;
            }
            case AutoKind::mute:
            case AutoKind::pluginEnabled: {
                const bool mute = aim.kind == AutoKind::mute;
                auto test = [mute](double v) { return mute ? v < 0.5 : v >= 0.5; };
                add(events, "BoolEvent", std::nullopt,
                    {{"Id", "0"}, {"Time", beforeSong}, {"Value", Val(test(lane->startValue())).text()}});
                int i = 1;
                for (const AutoPoint& point : lane->points)
                    add(events, "BoolEvent", std::nullopt,
                        {{"Id", std::to_string(i++)},
                         {"Time", num(std::max(point.time, 0.0))},
                         {"Value", Val(test(point.value)).text()}});
                written = i;
                break;
            }
            case AutoKind::pan:
                written = floatEvents(events, *lane, false, [](double v) { return std::clamp(v, -1.0, 1.0); });
                break;
            case AutoKind::pluginParam:
                written = floatEvents(events, *lane, false, [](double v) { return std::clamp(v, 0.0, 1.0); });
                break;
            default: written = floatEvents(events, *lane, false, [](double v) { return v; }); break;
        }
        ++stats["automation_lanes"];
        stats["automation_points"] += written - 1;
    }
}

}  // namespace trell::AbletonWriter

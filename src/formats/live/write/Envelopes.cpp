/*
 * Turns a channel's automation into the events of Live envelopes. `lanes` uses `LaneTargets` to
 * find the parameter a lane drives, in the mixer or in a written device, and then `laneEvents` or
 * `ownEvents` writes the values, leaving continuous ones to `floatEvents`. Each event list opens
 * with the starting value at `beforeSong`, and the returned counts include that event. The devices
 * have to be written first, since plug-in lanes are looked up in their map.
 */
#include <fmt/format.h>

#include "base/ConversionError.h"
#include "base/Numbers.h"
#include "devices/stock/automation/LiveLanes.h"
#include "formats/live/format/Values.h"
#include "formats/live/write/Writer.h"
#include "model/LiveTaper.h"

namespace trell::AbletonWriter {

int SetWriter::floatEvents(XmlElement events, const Automation& lane, bool clip,
                           const std::function<double(double)>& map) {
    std::vector<AutoPoint> later;
    std::vector<AutoPoint> earlier;
    // Points before time 0 are not written themselves. The front of `later` is taken as its
    // earliest point, so the lane's points must be in time order.
    for (const AutoPoint& point : lane.points) (point.time >= 0 ? later : earlier).push_back(point);
    double s = lane.startValue();
    if (!earlier.empty()) {
        // The value the lane has reached at 0 stands in for all earlier points, unless a point
        // already lies at 0. It takes over the hold of the last earlier point, so a step stays a
        // step and a ramp runs on.
        s = lane.valueAt(0);
        if (later.empty()) {
            later.push_back({.time = 0, .value = s, .hold = true});
        } else if (later.front().time > 0) {
            later.insert(later.begin(), {.time = 0, .value = s, .hold = earlier.back().hold});
        }
    } else if (clip && !later.empty() && later.front().time > 0 && map(s) != map(later.front().value)) {
        // In a clip the starting value is held from 0 until the first point. Values are compared
        // after `map`, so two that are clamped to the same number need no extra point.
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
            // Live draws a ramp between float events, so a hold needs a second event with the old
            // value where the next point begins. A held 0.3 at beat 4 before 0.9 at beat 8 becomes
            // 0.3 at 4, 0.3 at 8 and 0.9 at 8. With equal values or equal times there is no ramp
            // to prevent.
            const AutoPoint& next = later[i + 1];
            if (next.time > point.time && next.value != point.value)
                add(events, "FloatEvent", std::nullopt,
                    {{"Id", std::to_string(n++)}, {"Time", num(next.time)}, {"Value", num(map(point.value))}});
        }
    }
    return n;
}

namespace {

// Finds the Live parameter that each lane of one channel drives.
struct LaneTargets {
    SetWriter& w;
    XmlElement mixer;
    std::vector<XmlElement> holders;  // the sends, in return order
    const ReturnIndex& ridx;
    const DeviceMap& devices;
    std::string trackName;
    double bpm;
    std::vector<std::pair<XmlElement, AutomationPtr>> stockTargets;  // to find two stock lanes on one parameter

    // Gives an empty element when the plug-in is gone or has no written device. `plain` asks for
    // children of the result without a check, so it relies on an empty element having none.
    XmlElement device(const std::weak_ptr<Plugin>& plugin) const {
        const PluginPtr held = plugin.lock();
        const auto found = held ? devices.find(held->serial()) : devices.end();
        return found == devices.end() ? XmlElement() : found->second;
    }

    // A parameter of a Live device, named by its class and its path inside it, where the device is written as that
    // class.
    static XmlElement ownParameter(XmlElement deviceElement, std::string_view paramID) {
        // Only the first dot separates class from path: 'Delay.Filter.On' on a device element
        // named 'Delay' looks up 'Filter.On'. Another class, or no dot, gives none.
        const size_t dot = paramID.find('.');
        if (dot == std::string_view::npos || paramID.substr(0, dot) != deviceElement.name()) return {};
        return deviceElement.child(paramID.substr(dot + 1));
    }

    XmlElement pluginParameter(XmlElement deviceElement, std::string_view paramID) const {
        const auto number = auParamID(paramID);
        if (!number) return {};
        // Numbers are looked up as signed 32-bit values, so 4294967295 is searched for as -1,
        // while 2147483647 stays as it is.
        const int64_t stored = *number > 2147483647 ? *number - 4294967296 : *number;
        for (const XmlElement& entry : deviceElement.child("ParameterList").kids()) {
            if (entry.value("ParameterId") == std::to_string(stored)) return entry.child("ParameterValue");
        }
        return {};
    }

    XmlElement plain(const AutoTarget& aim) const {
        switch (aim.kind) {
            case AutoKind::volume: return mixer.child("Volume");
            case AutoKind::pan: return mixer.child("Pan");
            case AutoKind::mute: return mixer.child("Speaker");
            case AutoKind::send: {
                const TrackPtr to = aim.send.lock();
                // A return's index is also the position of its send holder. A target that is not
                // in the index, or lies beyond the holders, gives none, and `lanes` counts the
                // lane as lost.
                const auto index = to ? ridx.find(to->serial()) : ridx.end();
                if (index == ridx.end() || index->second >= static_cast<int>(holders.size())) return {};
                return holders[index->second].child("Send");
            }
            case AutoKind::pluginEnabled: return device(aim.plugin).child("On");
            case AutoKind::pluginParam: return pluginParameter(device(aim.plugin), aim.paramID);
            case AutoKind::nativeParam: return ownParameter(device(aim.plugin), aim.paramID);
            default: return {};
        }
    }

    // The parameter and the lane in its values; none when the lane is reported here and goes no further.
    std::optional<std::pair<XmlElement, AutomationPtr>> stock(const AutomationPtr& lane) {
        // Cuts off the six characters of 'stock:', which `lanes` has checked for before it calls.
        const std::string key = lane->target.paramID.substr(6);
        const PluginPtr plugin = lane->target.plugin.lock();
        const XmlElement deviceElement = device(lane->target.plugin);
        auto warn = [&](const std::string& text) {
            w.p.warnings.push_back(fmt::format("automation of '{}' on '{}'{}", key, trackName, text));
        };
        if (!plugin || !deviceElement || !plugin->stock) {
            warn(fmt::format(" not written: the device '{}' is not written to Live", plugin ? plugin->name : "?"));
            return std::nullopt;
        }
        if (lane->points.empty()) return std::nullopt;
        const auto written =
            StockAuto::liveWriter(*lane, *plugin, deviceElement.name(), LiveFormat::deviceSampleRate, bpm);
        if (!written.lane) {
            warn(" not written: " + written.note);
            return std::nullopt;
        }
        const XmlElement target = deviceElement.child(written.path);
        if (target) {
            // Two source parameters can lead to one Live parameter. The first lane keeps it; a
            // later one is dropped, with a warning only if its points differ.
            const auto held = std::ranges::find(stockTargets, target, &std::pair<XmlElement, AutomationPtr>::first);
            if (held != stockTargets.end()) {
                if (!StockAuto::samePoints(*held->second, *written.lane))
                    warn(fmt::format(" not written: Live's {} has one parameter ({}) for it and another lane already",
                                     deviceElement.name(), written.path));
                return std::nullopt;
            }
            stockTargets.emplace_back(target, written.lane);
        }
        if (!written.note.empty()) warn(": " + written.note);
        // The target can still be empty here, when the device has no such path; `lanes` then
        // counts the lane as lost.
        return std::pair(target, written.lane);
    }
};

}  // namespace

// The events of one lane in the envelope's list, each value kept within what Live takes; gives their number,
// the one before the song included.
int SetWriter::laneEvents(XmlElement events, AutoKind kind, const Automation& lane) {
    switch (kind) {
        case AutoKind::volume:
        case AutoKind::send: {
            // Volume and sends share the conversion and the lower limit, and differ only in how
            // high they may go. The clamp works on the converted values.
            const double top = kind == AutoKind::volume ? volumeTop : 1.0;
            return floatEvents(events, *LiveTaper::writeLane(lane), false,
                               [top](double v) { return std::clamp(v, faderFloor, top); });
        }
        case AutoKind::mute:
        case AutoKind::pluginEnabled: {
            // Live's switch is on when the track sounds, so a mute lane is inverted: 1 gives false
            // and 0 gives true. For a device's switch 1 gives true. At exactly 0.5 a mute counts
            // as muted and a device as on.
            const bool mute = kind == AutoKind::mute;
            auto test = [mute](double v) { return mute ? v < 0.5 : v >= 0.5; };
            add(events, "BoolEvent", std::nullopt,
                {{"Id", "0"}, {"Time", beforeSong}, {"Value", Val(test(lane.startValue())).text()}});
            int i = 1;
            // Points before the song are moved to 0 in their order, so the last of them stands
            // last there.
            for (const AutoPoint& point : lane.points)
                add(events, "BoolEvent", std::nullopt,
                    {{"Id", std::to_string(i++)},
                     {"Time", num(std::max(point.time, 0.0))},
                     {"Value", Val(test(point.value)).text()}});
            return i;
        }
        case AutoKind::pan: return floatEvents(events, lane, false, [](double v) { return std::clamp(v, -1.0, 1.0); });
        case AutoKind::pluginParam:
            return floatEvents(events, lane, false, [](double v) { return std::clamp(v, 0.0, 1.0); });
        // Stock lanes come this way, already in the values of the Live parameter, and are written
        // unchanged.
        default: return floatEvents(events, lane, false, [](double v) { return v; });
    }
}

// A switch of a Live device moves by `BoolEvent`s and a choice by `EnumEvent`s, each holding until the next; any
// other parameter by `FloatEvent`s, in the values the set stored.
int SetWriter::ownEvents(XmlElement events, XmlElement parameter, const Automation& lane) {
    // The parameter's own children tell its type: on/off thresholds mark a switch, a controller
    // range without them a continuous value, and neither of the two a choice.
    const bool onOff = static_cast<bool>(parameter.child("MidiCCOnOffThresholds"));
    if (!onOff && parameter.child("MidiControllerRange"))
        return floatEvents(events, lane, false, [](double v) { return v; });
    const std::string_view name = onOff ? "BoolEvent" : "EnumEvent";
    const auto text = [&](double v) {
        // Choices are whole numbers, with halves rounded to the even one: 2.5 gives 2 and 3.5
        // gives 4.
        return onOff ? Val(v >= 0.5).text() : std::to_string(clampToInteger<int64_t>(roundHalfEven(v)));
    };
    add(events, name, std::nullopt, {{"Id", "0"}, {"Time", beforeSong}, {"Value", text(lane.startValue())}});
    int i = 1;
    for (const AutoPoint& point : lane.points)
        add(events, name, std::nullopt,
            {{"Id", std::to_string(i++)}, {"Time", num(std::max(point.time, 0.0))}, {"Value", text(point.value)}});
    return i;
}

void SetWriter::lanes(XmlElement track, XmlElement mixer, const Channel& channel, const ReturnIndex& ridx,
                      const DeviceMap& devices) {
    LaneTargets targets{*this,
                        mixer,
                        mixer.all("Sends/TrackSendHolder"),
                        ridx,
                        devices,
                        std::string(track.value("Name/EffectiveName").value_or("Main")),
                        p.tempo.empty() ? defaultBPM : p.tempo.front().bpm,
                        {}};
    for (const AutomationPtr& given : channel.automation) {
        AutomationPtr lane = given;
        // `aim` refers to the target of the channel's own lane, which the channel keeps alive, so
        // it stays valid when `lane` is replaced by the converted one below.
        const AutoTarget& aim = lane->target;
        XmlElement target;
        if (aim.kind == AutoKind::nativeParam && aim.paramID.starts_with("stock:")) {
            const auto found = targets.stock(lane);
            if (!found) continue;
            std::tie(target, lane) = *found;
        } else {
            target = targets.plain(aim);
        }
        // Has to come before the next test: `plain` finds no target for MIDI lanes, and they would
        // be counted as lost.
        if (isMIDI(aim.kind)) continue;
        if (!target || !target.child("AutomationTarget") || lane->points.empty()) {
            ++losses.lanesOfUnwrittenDevices;
            continue;
        }
        // Asked for only after the checks, so a lane that is turned away leaves no envelope
        // behind.
        const XmlElement events = envelopes.events(track, target);
        const int written = aim.kind == AutoKind::nativeParam && !aim.paramID.starts_with("stock:")
                                ? ownEvents(events, target, *lane)
                                : laneEvents(events, aim.kind, *lane);
        ++stats["automation_lanes"];
        // The event before the song is taken off; the extra events that end a hold are counted as
        // points.
        stats["automation_points"] += written - 1;
    }
}

}  // namespace trell::AbletonWriter

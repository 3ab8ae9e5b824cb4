#include "formats/live/write/LaneEvents.h"

#include "base/Numbers.h"
#include "formats/live/write/SetValues.h"
#include "model/LiveTaper.h"

namespace trell::AbletonWriter {

int floatEvents(XmlElement events, const Automation& lane, bool clip, const std::function<double(double)>& map) {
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

// The events of one lane in the envelope's list, each value kept within what Live takes; gives their number,
// the one before the song included.
int laneEvents(XmlElement events, AutoKind kind, const Automation& lane) {
    switch (kind) {
        case AutoKind::volume:
        case AutoKind::send: {
            const double top = kind == AutoKind::volume ? volumeTop : 1.0;
            return floatEvents(events, *LiveTaper::writeLane(lane), false,
                               [top](double v) { return std::clamp(v, faderFloor, top); });
        }
        case AutoKind::mute:
        case AutoKind::pluginEnabled: {
            const bool mute = kind == AutoKind::mute;
            auto test = [mute](double v) { return mute ? v < 0.5 : v >= 0.5; };
            add(events, "BoolEvent", std::nullopt,
                {{"Id", "0"}, {"Time", beforeSong}, {"Value", Val(test(lane.startValue())).text()}});
            int i = 1;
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
        default: return floatEvents(events, lane, false, [](double v) { return v; });
    }
}

// A switch of a Live device moves by `BoolEvent`s and a choice by `EnumEvent`s, each holding until the next; any
// other parameter by `FloatEvent`s, in the values the set stored.
int ownEvents(XmlElement events, XmlElement parameter, const Automation& lane) {
    const bool onOff = static_cast<bool>(parameter.child("MidiCCOnOffThresholds"));
    if (!onOff && parameter.child("MidiControllerRange"))
        return floatEvents(events, lane, false, [](double v) { return v; });
    const std::string_view name = onOff ? "BoolEvent" : "EnumEvent";
    const auto text = [&](double v) {
        return onOff ? Val(v >= 0.5).text() : std::to_string(clampToInteger<int64_t>(roundHalfEven(v)));
    };
    add(events, name, std::nullopt, {{"Id", "0"}, {"Time", beforeSong}, {"Value", text(lane.startValue())}});
    int i = 1;
    for (const AutoPoint& point : lane.points)
        add(events, name, std::nullopt,
            {{"Id", std::to_string(i++)}, {"Time", num(std::max(point.time, 0.0))}, {"Value", text(point.value)}});
    return i;
}

}  // namespace trell::AbletonWriter

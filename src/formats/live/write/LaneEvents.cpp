#include "formats/live/write/LaneEvents.h"

#include "base/Numbers.h"
#include "formats/live/write/SetValues.h"
#include "model/LiveTaper.h"

namespace trell::AbletonWriter {

namespace {

// Events printed as the document prints elements, one to a line: a lane of many points costs a fraction of the time
// and memory this way that it takes as elements. Every text here is a number or a word, which XML takes as it stands.
class PrintedEvents {
public:
    explicit PrintedEvents(std::string_view name) : name_(name) {}

    // A new event; its further attributes follow with `attribute`.
    void event(int id, std::string_view time, std::string_view value) {
        start(id);
        lines_ += time;
        lines_ += R"(" Value=")";
        lines_ += value;
        lines_ += '"';
    }
    void event(int id, double time, std::string_view value) {
        start(id);
        appendNum(lines_, time);
        lines_ += R"(" Value=")";
        lines_ += value;
        lines_ += '"';
    }
    void event(int id, double time, double value) {
        start(id);
        appendNum(lines_, time);
        lines_ += R"(" Value=")";
        appendNum(lines_, value);
        lines_ += '"';
    }
    void attribute(std::string_view name, double value) {
        lines_ += ' ';
        lines_ += name;
        lines_ += R"(=")";
        appendNum(lines_, value);
        lines_ += '"';
    }
    void into(XmlElement events) {
        if (!lines_.empty()) lines_ += " />";
        events.appendPrinted(lines_);
    }

private:
    void start(int id) {
        if (!lines_.empty()) lines_ += " />\n";
        lines_ += '<';
        lines_ += name_;
        lines_ += R"( Id=")";
        appendInt(lines_, id);
        lines_ += R"(" Time=")";
    }

    std::string_view name_;
    std::string lines_;
};

}  // namespace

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
    PrintedEvents printed("FloatEvent");
    printed.event(0, beforeSong, num(map(s)));
    int n = 1;
    for (size_t i = 0; i < later.size(); ++i) {
        const AutoPoint& point = later[i];
        printed.event(n++, point.time, map(point.value));
        if (!point.hold && point.curve) {
            printed.attribute("CurveControl1X", point.curve->x1);
            printed.attribute("CurveControl1Y", point.curve->y1);
            printed.attribute("CurveControl2X", point.curve->x2);
            printed.attribute("CurveControl2Y", point.curve->y2);
        } else if (point.hold && i + 1 < later.size()) {
            const AutoPoint& next = later[i + 1];
            if (next.time > point.time && next.value != point.value) printed.event(n++, next.time, map(point.value));
        }
    }
    printed.into(events);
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
            PrintedEvents printed("BoolEvent");
            printed.event(0, beforeSong, Val(test(lane.startValue())).text());
            int i = 1;
            for (const AutoPoint& point : lane.points)
                printed.event(i++, std::max(point.time, 0.0), Val(test(point.value)).text());
            printed.into(events);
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
    PrintedEvents printed(name);
    printed.event(0, beforeSong, text(lane.startValue()));
    int i = 1;
    for (const AutoPoint& point : lane.points) printed.event(i++, std::max(point.time, 0.0), text(point.value));
    printed.into(events);
    return i;
}

}  // namespace trell::AbletonWriter

// Automation lanes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/RawValue.h"
#include "model/Entity.h"

namespace trell {

// What a lane drives, with the unit of its values.
enum class AutoKind {
    volume,           // linear gain
    pan,              // -1 to 1
    mute,             // 1 is muted
    send,             // linear gain
    tempo,            // bpm
    pluginParam,      // the parameter's own value
    pluginEnabled,    // 1 is on
    nativeParam,      // a built-in device's parameter, in its own unit
    midiCC,           // 0 to 127
    pitchBend,        // -8192 to 8191
    channelPressure,  // 0 to 127
};

constexpr auto rawValues(AutoKind) {
    return std::array{"volume",         "pan",          "mute",    "send",       "tempo",           "plugin_param",
                      "plugin_enabled", "native_param", "midi_cc", "pitch_bend", "channel_pressure"};
}

constexpr bool isMIDI(AutoKind kind) {
    return kind == AutoKind::midiCC || kind == AutoKind::pitchBend || kind == AutoKind::channelPressure;
}

// Whether the values are the gains of a fader.
constexpr bool isFader(AutoKind kind) { return kind == AutoKind::volume || kind == AutoKind::send; }

struct AutoTarget {
    AutoKind kind;
    std::weak_ptr<Track> send;     // the return track
    std::weak_ptr<Plugin> plugin;  // for the device kinds
    std::string paramID;
    std::string paramName;
    std::optional<double> lo;  // the parameter's range
    std::optional<double> hi;
    int midiChannel = 0;  // from 0
    std::optional<int> controller;
};

// The inner control points of a cubic Bezier curve from (0, 0) to (1, 1).
struct BezierCurve {
    double x1, y1, x2, y2;

    bool operator==(const BezierCurve&) const = default;
};

// A point, and the shape of the segment that starts at it: a step if `hold` is set, else `curve` if it bends, else
// `logicCurve` if it is not 0, else a straight line.
struct AutoPoint {
    double time;  // beats: of the song, or from the start of the lane's clip
    double value;
    bool hold = false;
    std::optional<BezierCurve> curve;
    int logicCurve = 0;
    bool livePosition = false;  // `curve` shapes the position of Live's fader, not the value

    bool operator==(const AutoPoint&) const = default;
};

struct Automation : Entity {
    Automation(AutoTarget target, std::vector<AutoPoint> points, std::optional<double> defaultValue = std::nullopt,
               std::string source = "")
        : target(std::move(target)), points(std::move(points)), defaultValue(defaultValue), source(std::move(source)) {}

    AutoTarget target;
    std::vector<AutoPoint> points;  // ascending in time
    std::optional<double> defaultValue;
    std::string source;  // the reader or pass that made the lane: "midi", "pan law"
    // The points as a Live set stored them, where reading redrew the ramps, so that they can go back unchanged.
    std::optional<std::vector<AutoPoint>> livePoints;

    double valueAt(double beat) const;
    // The value before the first point.
    double startValue() const;
    // Whether a clip's lane has that value from the clip's start on, as lanes of every source do but a MIDI file's,
    // which says nothing before its first message.
    bool holdsFromClipStart() const { return source != "midi" && !points.empty(); }

    AutomationPtr copy() const { return AutomationPtr(new Automation(*this)); }

private:
    Automation(const Automation&) = default;
};

}  // namespace trell

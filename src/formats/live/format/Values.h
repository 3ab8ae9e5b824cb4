// The value laws of a Live set, the same for reading and for writing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trell::LiveFormat {

// A setting is a child whose `Value` attribute holds it, an automatable parameter a child with `Manual` and
// `AutomationTarget` children. Envelopes point at the target's `Id` with `PointeeId`.
inline constexpr std::string_view valueAttribute = "Value";
inline constexpr std::string_view trueText = "true";
inline constexpr std::string_view falseText = "false";

// Live keeps a lane's value before the song as an event at `defaultEventTime` (minus two years in seconds); any event
// at or below `defaultEventBound` is taken as that event.
inline constexpr double defaultEventTime = -63072000;
// The time of that event as Live writes it.
inline constexpr std::string_view defaultEventText = "-63072000";
inline constexpr double defaultEventBound = -60'000'000;
constexpr bool isDefaultEvent(double time) { return time <= defaultEventBound; }

// A set does not keep the rate it plays at, which is the audio interface's: the rates of devices are reckoned
// against this one, both ways.
inline constexpr double deviceSampleRate = 48000;

// A time signature is one integer: (numerator - 1) + 99 × log2(denominator). 4/4 is 201.
inline constexpr int64_t commonTime = 201;
struct Meter {
    int num = 4;
    int den = 4;

    bool operator==(const Meter&) const = default;
};
// A code that names no signature (a numerator below 1, a denominator out of range) is 4/4.
Meter meterOf(int64_t code);
// The numerator is held to 1 to 99, the denominator taken to the nearest power of two.
int64_t meterCode(Meter meter);

// The controller targets of a MIDI track: "ControllerTargets." and 0 for pitch bend, 1 for channel pressure, and the
// controller number plus 2 for controllers 0 to 127.
inline constexpr std::string_view controllerTargetPrefix = "ControllerTargets.";
inline constexpr int pitchBendTarget = 0;
inline constexpr int channelPressureTarget = 1;
inline constexpr int firstControllerTarget = 2;
inline constexpr int controllerTargetCount = 130;
std::string controllerTargetName(int index);
// None for another name.
std::optional<int> controllerTargetIndex(std::string_view name);

// The top of the main mixer's global groove amount, in percent of each clip's groove.
inline constexpr double grooveAmountTop = 131.25;

// The bottom of Live's send fader is -70 dB, a gain of 0.000316; a send no higher is no send.
inline constexpr double silentSend = 0.000317;

}  // namespace trell::LiveFormat

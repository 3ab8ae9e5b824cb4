// One automation lane as the 16-byte events of an "*Automation" sequence: nodes, the ramp points that draw a ramp or a
// Logic curve between them, hold ends before steps, and the curve words behind the nodes they shape.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/Bytes.h"
#include "formats/logic/format/Events.h"
#include "model/Automation.h"
#include "model/LogicTaper.h"

namespace trell::Logic::LogicAutomation {

// 1.0 on Logic's automation scale: values are in the fader's fixed point.
inline constexpr double scaleUnit = LogicTaper::fixedPointOne;

// The Logic value of a model value: fader units (90 is 0 dB) for volume and send, 0-127 around 64 for pan, 0 for an
// enabled plug-in and 1 for a bypassed one, 0-127 for MIDI controllers and pressure, 64 + bend / 128 for pitch bend,
// and 0 or 1 for mute and every other kind.
double value(AutoKind kind, double x);

using EventWord = std::array<uint8_t, AutomationEvent::size>;

// The time a holder's events are sorted by: the whole tick, then the fraction, as the word stores them.
uint64_t timeKey(const EventWord& word);

// An event with the time of the entry it belongs to. A curve word belongs to the node before it and takes its time,
// so that a stable sort keeps it right behind its node.
struct KeyedEvent {
    KeyedEvent(const EventWord& event) : key(timeKey(event)), word(event) {}
    KeyedEvent(uint64_t entryKey, const EventWord& event) : key(entryKey), word(event) {}

    uint64_t key;
    EventWord word;
};

// One event. `raw` is the value x 2^24; ticks count from the song start, fractions kept to 1/65536.
EventWord word(uint8_t status, uint16_t id, double tick, double raw, uint8_t flags);

// The events of one lane in time order, each node's curve word behind it. `map` takes a model value to the Logic
// scale; without one, `value` of the kind does.
using ValueMap = std::function<double(double)>;
std::vector<KeyedEvent> laneEvents(const Automation& lane, AutoKind kind, uint16_t id, uint8_t status,
                                   const ValueMap& map = {});

}  // namespace trell::Logic::LogicAutomation

/*
 * Turns one automation lane into sorted sequence events without touching the project. laneEvents
 * first maps the lane's points to ticks and Logic values, then adds a start at tick 0 and makes
 * room for jumps, and last writes a node for each remaining point with the events that draw the
 * way to the next. Ramp sizes are worked out twice with the same function, once for the budget and
 * the reserve and once for writing, so both passes have to agree. Times are compared as the
 * integer keys of timeKey.
 */
#include "formats/logic/write/AutomationEvents.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "base/Limits.h"
#include "base/Numbers.h"
#include "formats/logic/format/Events.h"
#include "model/Curves.h"
#include "model/LogicTaper.h"

namespace trell::Logic::LogicAutomation {
namespace {

// A value as Logic stores it: whole 2^-24 steps, within what 64 bits hold.
double quantised(double x) {
    // std::clamp passes a NaN through, so it has to be caught here.
    if (std::isnan(x)) return 0;
    // The bounds lie just inside the signed 64-bit range, so an infinite value comes out finite.
    return std::clamp(roundHalfEven(x * scaleUnit), -9.2e18, 9.2e18) / scaleUnit;
}

// A controller value that is a whole number but for float noise is that number.
double snapped(double x) {
    // 63.9996 becomes 64, while 63.99 stays as it is.
    const double whole = roundHalfEven(x);
    return std::abs(x - whole) <= 0.001 ? whole : x;
}

// The amount is stored as a signed byte, so -1 becomes 0xFF. The word gets no time here; the
// caller has to key it with its node's time.
EventWord curveWord(int amount) {
    EventWord word{};
    word[CurveWord::amount.offset] = static_cast<uint8_t>(static_cast<int8_t>(std::clamp(amount, -127, 127)));
    word[CurveWord::mark.offset] = CurveWord::curveMark;
    return word;
}

// A point of a lane as written: ticks from the song start, the value on Logic's scale.
struct Point {
    double tick;
    double value;
    bool hold;
    int curve;
};

// These kinds have no values in between, so each of their points becomes a hold and its curve is
// dropped.
bool stepsOnly(AutoKind kind) { return kind == AutoKind::mute || kind == AutoKind::pluginEnabled; }

// The lane's points from the song start on, with what the song start plays when the lane begins before it.
std::vector<Point> pointsFromStart(const Automation& lane, AutoKind kind, const ValueMap& map) {
    const bool steps = stepsOnly(kind);
    std::vector<Point> points;
    const AutoPoint* before = nullptr;
    for (const AutoPoint& p : lane.points) {
        // The negated test also catches a NaN time, which is skipped without counting as a point
        // before the start.
        if (!(p.time >= 0)) {
            if (p.time < 0) before = &p;
            continue;
        }
        // Ticks are rounded to the stored fraction here, so that the later tests for equal or
        // neighbouring ticks see what the file will hold.
        points.push_back({roundHalfEven(p.time * Events::ticksPerBeat * AutomationEvent::fractionsOfTick) /
                              AutomationEvent::fractionsOfTick,
                          quantised(map(p.value)), steps || p.hold, steps ? 0 : p.logicCurve});
    }
    // A segment that crosses the start is cut at tick 0 with the value it has there. The rest of
    // it loses its Logic curve, and with no point after the start the value is simply held.
    if (before && (points.empty() || points.front().tick > 0)) {
        const bool hold = steps || points.empty() || before->hold;
        points.insert(points.begin(), {0, quantised(map(lane.valueAt(0))), hold, 0});
    }
    return points;
}

// A held start at tick 0 where the lane begins later, and one tick of hold before a jump.
std::vector<Point> withStart(const Automation& lane, AutoKind kind, const ValueMap& map,
                             const std::vector<Point>& given) {
    std::vector<Point> points;
    // `given` must not be empty; laneEvents returns before this call when it is.
    if (given.front().tick > 0) {
        if (lane.defaultValue) {
            points.push_back({0, quantised(map(*lane.defaultValue)), true, 0});
        } else if (!isMIDI(kind)) {
            // Other lanes hold their first value back to the start, but a MIDI lane without a
            // default sends nothing before its first point.
            points.push_back({0, given.front().value, true, 0});
        }
    }
    for (const Point& p : given) {
        // Of points on one tick, the first moves a tick earlier and the last stays. Values 10, 20
        // and 30 at tick 960 give 10 at 959 and 30 at 960. The earlier point is dropped when its
        // new tick would be negative or is already occupied.
        if (!points.empty() && p.tick <= points.back().tick) {
            const Point last = points.back();
            points.pop_back();
            if (p.tick - 1 >= 0 && (points.empty() || points.back().tick < p.tick - 1))
                points.push_back({p.tick - 1, last.value, true, 0});
        }
        points.push_back(p);
    }
    return points;
}

// Gain goes with the square of the fader: 90 gives 1 and 45 gives 0.25.
double gainOf(double fader) { return fader <= 0 ? 0.0 : (fader / 90) * (fader / 90); }

}  // namespace

double value(AutoKind kind, double x) {
    switch (kind) {
        case AutoKind::volume:
        case AutoKind::send: return LogicTaper::fixed(x) / scaleUnit;
        // Two slopes put -1 at 0, the centre at 64 and 1 at 127; 0.5 gives 95.5.
        case AutoKind::pan: {
            const double p = std::clamp(x, -1.0, 1.0);
            const double v = p <= 0 ? 64 * p + 64 : 63 * p + 64;
            const double whole = roundHalfAway(v);
            return std::abs(v - whole) < 1e-6 ? whole : v;
        }
        case AutoKind::pluginEnabled: return x >= 0.5 ? 0 : 1;
        case AutoKind::midiCC:
        case AutoKind::channelPressure: return std::clamp(snapped(x), 0.0, 127.0);
        case AutoKind::pitchBend: {
            const double bend = snapped(x);
            // The top value is 64 + 8191 / 128, as a bend ends at 8191 and not at 8192; -8192
            // gives 0.
            return bend >= 8191 ? 127.9921875 : std::max(bend, -8192.0) / 128 + 64;
        }
        default: return x >= 0.5 ? 1 : 0;
    }
}

// The fraction fills the low 16 bits under the whole tick, so comparing keys as integers compares
// times.
uint64_t timeKey(const EventWord& word) {
    const ByteReader reader{word};
    return (uint64_t{reader.at(AutomationEvent::position)} << 16) | reader.at(AutomationEvent::tickFraction);
}

EventWord word(uint8_t status, uint16_t id, double tick, double raw, uint8_t flags) {
    // The fields go into the word's two halves as numbers, which are then laid out low byte first: a dense lane
    // makes millions of words, and storing each field's bytes one by one took most of their time.
    uint64_t halves[2] = {};
    // Bits are ORed in without a mask, so a value must fit its field and a field must not cross
    // from one half into the other.
    const auto place = [&halves]<class T>(Field<T> field, uint64_t v) {
        static_assert(sizeof(T) <= 4);
        halves[field.offset / 8] |= v << (8 * (field.offset % 8));
    };
    const double whole = std::floor(tick);
    place(AutomationEvent::status, status);
    // A fraction that rounds up to a whole tick is clamped to the largest one stored and does not
    // wrap to 0.
    place(AutomationEvent::tickFraction,
          clampToInteger<uint16_t>(roundHalfEven((tick - whole) * AutomationEvent::fractionsOfTick)));
    place(AutomationEvent::position, clampToInteger<uint32_t>(whole + Events::songStart));
    place(AutomationEvent::value, clampToInteger<uint32_t>(raw));
    place(AutomationEvent::id, id);
    place(AutomationEvent::flags, flags);
    if constexpr (std::endian::native == std::endian::big)
        for (uint64_t& half : halves) half = __builtin_bswap64(half);
    EventWord event;
    std::memcpy(event.data(), halves, sizeof halves);
    return event;
}

std::vector<KeyedEvent> laneEvents(const Automation& lane, AutoKind kind, uint16_t id, uint8_t status,
                                   const ValueMap& given) {
    const ValueMap map = given ? given : [kind](double x) { return value(kind, x); };
    const std::vector<Point> from = pointsFromStart(lane, kind, map);
    if (from.empty()) return {};
    const std::vector<Point> points = withStart(lane, kind, map, from);
    const bool fader = isFader(kind);
    // The steps of the ramp from a point to the next, 0 where none is drawn.
    const auto rampSteps = [](const Point& p, const Point& next) {
        const double span = next.tick - p.tick, dv = next.value - p.value;
        if (p.hold || !(span > 0) || dv == 0) return 0.0;
        // A ramp takes 32 steps per unit of value, but no step is shorter than 4 ticks: 10 to 12
        // over 100 ticks wants 64 steps and gets 25. The 1e-9 keeps float noise from adding a
        // step.
        const double n = std::min(std::ceil(std::abs(dv) * 32 - 1e-9), std::floor(span * 0.25));
        return n < 2 ? 0.0 : n;
    };
    Budget budget(Limits::laneSamples, "ramp points of one automation lane");
    // Two events per point cover the node and either its hold end or its curve word.
    double room = 2.0 * std::ssize(points);
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const double n = rampSteps(points[i], points[i + 1]);
        budget.spend(n);
        room += n;
    }
    std::vector<KeyedEvent> events;
    events.reserve(static_cast<size_t>(room));
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& p = points[i];
        const double raw = p.value * scaleUnit;
        events.push_back(word(status, id, p.tick, raw, 0));
        if (i + 1 == points.size()) break;
        const Point& next = points[i + 1];
        if (p.hold) {
            // The held value is repeated one tick before the next node, so that the change is a
            // jump: 10 held from tick 0 to a 20 at 960 is written again at 959.
            if (p.tick < next.tick - 1 && next.value != p.value)
                events.push_back(word(status, id, next.tick - 1, raw, 0));
            continue;
        }
        const double n = rampSteps(p, next);
        // A ramp too short for two steps gets no curve word either.
        if (n == 0) continue;
        const double span = next.tick - p.tick, dv = next.value - p.value;
        const bool curved = p.curve != 0;
        if (curved) events.emplace_back(events.back().key, curveWord(p.curve));
        // The nodes at both ends are the first and last steps, so n steps need n - 1 points.
        for (int j = 1; j < n; ++j) {
            const double share = j / n;
            double v = p.value + dv * share;
            // An uncurved fader ramp is straight in gain: halfway from 0 to 90 the gain is 0.5 and
            // the fader about 63.6.
            if (fader && !curved) {
                const double g = gainOf(p.value) + (gainOf(next.value) - gainOf(p.value)) * share;
                v = g > 0 ? std::min(std::sqrt(g) * 90, 127.0) : 0;
            }
            // A curve moves the points in time, while their values stay evenly spaced.
            const double tick = p.tick + span * (curved ? logicCurveX(share, p.curve) : share);
            events.push_back(word(status, id, tick, quantised(v) * scaleUnit, AutomationEvent::rampPoint));
        }
    }
    return events;
}

}  // namespace trell::Logic::LogicAutomation

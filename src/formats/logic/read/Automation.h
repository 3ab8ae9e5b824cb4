// Track automation: lanes of volume, pan, mute, sends, plug-ins and MIDI controllers.
#pragma once

#include <span>

#include "base/Limits.h"
#include "formats/logic/read/AutomationFolders.h"
#include "formats/logic/read/Tracks.h"

namespace trell::LogicRead {

struct Curve {
    uint8_t b4;
    uint8_t b5;
    int8_t amount;
    bool operator==(const Curve&) const = default;
};

// A dense lane holds millions of events, so each is kept in the bytes it needs: 24.
struct LaneEvent {
    double tick;   // from the song start; may be negative
    double value;  // on Logic's automation scale
    uint16_t id;
    uint8_t status;
    uint8_t flags;
    std::optional<Curve> curve;
};

// The event sequence that holds each object's automation, by the object's number.
std::map<int64_t, ByteView> automationHolders(const std::vector<Logic::LRecord>& records);
std::vector<LaneEvent> automationEvents(ByteView holder);

struct LanePoint {
    double tick;
    double value;
    bool hold;
    int curve;
};

// The points of one lane, from its nodes, ramp points and curve words. Counts the curve words not honoured.
std::vector<LanePoint> lanePoints(std::span<const LaneEvent> events, bool step, bool gain, int64_t& unread);
// The indices of the points that a polyline of fader gains needs within the tolerance. The work it takes grows with
// the square of the points, and is counted against the budget when there is one.
std::vector<size_t> simplify(const std::vector<std::pair<double, double>>& points, double tolerance,
                             Budget* work = nullptr);

// The lane that a controller (0xBn), channel pressure (0xDn) or pitch-bend (0xEn) event chooses by its status and id,
// and its value, stored on Logic's automation scale (0-127, 64 the centre of a bend), on that lane's scale. Track
// automation and the events of MIDI regions share both.
bool isMidiLaneStatus(uint8_t status);
AutoTarget midiTarget(uint8_t status, uint16_t id);
double midiValue(uint8_t status, double stored);

struct AutomationInput {
    const std::map<int64_t, ChannelPtr>& channels;
    const SendCodes& sendCodes;
    const InsertSlots& insertSlots;
    const std::set<Serial>& instChannels;
};

void readAutomation(const std::vector<Logic::LRecord>& records, const AutomationInput& input, Project& song);

}  // namespace trell::LogicRead

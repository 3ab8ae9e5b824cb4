/*
 * Turns Logic's automation events into automation lanes on the song's channels. The events of one
 * holder record are decoded and grouped by status and id, and the status decides whether a group
 * drives the channel strip, a MIDI controller or a plug-in. That choice gives a target and a value
 * mapping, while lanePoints reduces the stored nodes and ramp points to as few points as describe
 * the same shape within a tolerance. Fitting is done on stored values and the mapping comes after
 * it. Refused lanes and unread curves are counted across the holders and reported once at the end.
 */
#include "formats/logic/read/Automation.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "base/Collections.h"
#include "base/Limits.h"
#include "base/Numbers.h"
#include "devices/plugins/AUParams.h"
#include "devices/stock/LogicDevice.h"
#include "devices/stock/automation/GlowLanes.h"
#include "devices/stock/automation/LogicLaneReader.h"
#include "devices/stock/automation/LogicLaneTable.h"
#include "formats/logic/format/Events.h"
#include "model/Curves.h"
#include "model/LogicTaper.h"

namespace trell::LogicRead {

using namespace Logic;

namespace {

// How far a stored ramp value may lie from the computed curve or line and still count as lying on
// it, in units of the stored value.
constexpr double curveTolerance = 0.02;
// The wider tolerance with which simplify thins out the ramp points of gain lanes, in the same
// units.
constexpr double gainTolerance = 1.0 / 32;
constexpr std::string_view noArrangeTrack = "automation on a channel without an arrange track";
constexpr std::string_view unidentifiedPlugin =
    "plug-in parameter automation on a plug-in the reader does not identify";
constexpr std::string_view logicPlugin = "plug-in parameter automation on a Logic plug-in (not an Audio Unit)";

// Status and id are left out of the comparison, because it is used on two lanes with different
// ids.
bool sameEvents(std::span<const LaneEvent> a, std::span<const LaneEvent> b) {
    return std::ranges::equal(a, b, [](const LaneEvent& x, const LaneEvent& y) {
        return x.tick == y.tick && x.value == y.value && x.flags == y.flags && x.curve == y.curve;
    });
}

// What the channel's own table in `tables` holds under `key`; null when the channel or its entry has none.
template <typename Entry>
const Entry* channelEntry(const std::map<Serial, std::map<int, Entry>>& tables, const ChannelPtr& channel, int key) {
    // A null channel ends up as null too, so callers that get an entry know that they have a
    // channel.
    const auto table = channel ? tables.find(channel->serial()) : tables.end();
    if (table == tables.end()) return nullptr;
    const auto found = table->second.find(key);
    return found == table->second.end() ? nullptr : &found->second;
}

// The events are a view into the vector given to groupsOf, valid only while that vector is neither
// changed nor destroyed.
struct Group {
    int status;
    int id;
    std::span<const LaneEvent> events;
};

// Groups the events by status and id, the groups in the order each pair first appears and each in file order. The
// events are moved into their groups' order, so a holder of one lane, millions of events long, is not copied.
std::vector<Group> groupsOf(std::vector<LaneEvent>& events) {
    std::vector<Group> groups;
    std::vector<size_t> sizes;
    std::vector<uint32_t> groupOf(events.size());
    std::map<std::pair<int, int>, uint32_t> at;
    for (size_t i = 0; i < events.size(); ++i) {
        const LaneEvent& event = events[i];
        // Neighbours mostly belong to one lane, and such a run needs no map lookup.
        if (i > 0 && event.status == events[i - 1].status && event.id == events[i - 1].id) {
            groupOf[i] = groupOf[i - 1];
        } else {
            // The current group count is the index that a new pair will get. For a known pair the
            // stored index stays as it was.
            const auto [place, added] =
                at.try_emplace(std::pair(event.status, event.id), static_cast<uint32_t>(groups.size()));
            if (added) {
                groups.push_back({event.status, event.id, {}});
                sizes.push_back(0);
            }
            groupOf[i] = place->second;
        }
        ++sizes[groupOf[i]];
    }
    if (groups.size() > 1) {
        std::vector<size_t> next(groups.size(), 0);
        // Running sums give the place where a group starts: sizes 3, 2 and 4 start at 0, 3 and 5.
        // Filling from there in file order keeps the order inside a group.
        for (size_t g = 1; g < groups.size(); ++g) next[g] = next[g - 1] + sizes[g - 1];
        std::vector<LaneEvent> placed(events.size());
        for (size_t i = 0; i < events.size(); ++i) placed[next[groupOf[i]]++] = events[i];
        // This replaces the buffer, so the groups' views may be set only after it.
        events = std::move(placed);
    }
    size_t start = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        groups[g].events = std::span<const LaneEvent>(events).subspan(start, sizes[g]);
        start += sizes[g];
    }
    return groups;
}

// Collects the lanes of all holders. A refusal stands for one whole group, and report() turns the
// counts into messages, so it has to run after the last holder.
class AutomationReader {
public:
    AutomationReader(const AutomationInput& input, Project& song) : in_(input), song_(song) {}

    void holder(std::vector<LaneEvent> events, const ChannelPtr& channel);
    void channelParameter(const ChannelPtr& channel, const Group& group);
    void midiLane(const ChannelPtr& channel, const Group& group);
    void report();

private:
    void refuse(std::string reason) { ++refused_[std::move(reason)]; }
    void lane(const ChannelPtr& channel, AutoTarget target, const Group& group, bool step, bool gain,
              const std::function<double(double)>& value);
    void plugin(const ChannelPtr& channel, const Group& group, const std::vector<Group>& all);
    void builtIn(const ChannelPtr& channel, const PluginPtr& plugin, const Group& group, const std::vector<Group>& all);
    std::vector<AutoPoint> points(const Group& group, bool step, bool gain, const std::function<double(double)>& value);

    const AutomationInput& in_;
    Project& song_;
    std::map<std::string, int64_t> refused_;
    int64_t unread_ = 0;
};

std::vector<AutoPoint> AutomationReader::points(const Group& group, bool step, bool gain,
                                                const std::function<double(double)>& value) {
    std::vector<AutoPoint> points;
    // The unread curves of the lane are added to unread_ here. The value mapping is applied to the
    // finished points, so the curve and line tests see the stored numbers.
    for (const LanePoint& point : lanePoints(group.events, step, gain, unread_)) {
        AutoPoint made{point.tick / Events::ticksPerBeat, value(point.value), point.hold};
        made.logicCurve = point.curve;
        points.push_back(made);
    }
    return points;
}

// Needs a channel that is not null; the callers make sure of that before they get here. A lane
// that yields no points adds nothing.
void AutomationReader::lane(const ChannelPtr& channel, AutoTarget target, const Group& group, bool step, bool gain,
                            const std::function<double(double)>& value) {
    std::vector<AutoPoint> made = points(group, step, gain, value);
    if (!made.empty()) {
        channel->automation.push_back(
            std::make_shared<Automation>(std::move(target), std::move(made), std::nullopt, "logic"));
    }
}

// Takes the events by value, because groupsOf reorders them and the groups then look into this
// copy.
void AutomationReader::holder(std::vector<LaneEvent> events, const ChannelPtr& channel) {
    const std::vector<Group> groups = groupsOf(events);
    for (const Group& group : groups) {
        if (group.status == AutomationEvent::channelParameter) {
            channelParameter(channel, group);
        } else if (isMidiLaneStatus(group.status)) {
            midiLane(channel, group);
        } else if (group.status >= 0x51 && group.status <= 0x5F) {
            // The plug-in path also gets the other groups, since some built-in plug-ins spread one
            // setting over several lanes.
            plugin(channel, group, groups);
        } else {
            refuse(fmt::format("automation with unknown id (status 0x{:02x} id {})", group.status, group.id));
        }
    }
    // Done after the loop, so that it works on the channel's full list, with lanes from earlier
    // holders included.
    if (channel) channel->automation = StockAuto::capReadLanes(std::move(channel->automation));
}

// Send levels, plug-in switches, volume, mute and pan.
void AutomationReader::channelParameter(const ChannelPtr& channel, const Group& group) {
    const int id = group.id;
    const auto fader = [](double x) { return LogicTaper::gain(x); };
    // Ids from firstSendLevel on count the sends from 0. Ids below it give a negative number and
    // fall through to the next tests.
    const int sendNumber = id - AutomationEvent::firstSendLevel;
    if (sendNumber >= 0 && sendNumber < AutomationEvent::sendsOfStrip) {
        // No entry is found for a null channel either, so such a lane is refused with the send's
        // reason.
        if (const Send* send = channelEntry(in_.sendCodes, channel, sendNumber)) {
            lane(channel, {.kind = AutoKind::send, .send = send->target}, group, false, true, fader);
        } else {
            refuse("send-level automation on a send slot without a readable send");
        }
    } else if (id >= 56 && id <= 70) {
        // Ids 56 to 70 are slots 1 to 15: id 58 is slot 3, the slot whose parameters have status
        // 0x53.
        if (const PluginPtr* plugin = channelEntry(in_.insertSlots, channel, id - 55)) {
            lane(channel, {.kind = AutoKind::pluginEnabled, .plugin = *plugin}, group, true, false,
                 [](double x) { return x >= 0.5 ? 0.0 : 1.0; });
        } else {
            refuse("plug-in on/off automation on a plug-in the reader does not identify");
        }
    } else if (id != 7 && id != 9 && id != 10) {
        // Tested before the channel, so that an unknown id is reported as such even where there is
        // no channel.
        refuse(fmt::format("automation with unknown id (status 0x{:02x} id {})", group.status, id));
    } else if (!channel) {
        refuse(std::string(noArrangeTrack));
    } else if (id == 7) {
        lane(channel, {.kind = AutoKind::volume}, group, false, true, fader);
    } else if (id == 9) {
        lane(channel, {.kind = AutoKind::mute}, group, true, false, [](double x) { return x >= 0.5 ? 1.0 : 0.0; });
    } else {
        // The centre is 64, with 64 steps to its left and 63 to its right, hence the two divisors:
        // 0 gives -1, 32 gives -0.5, 64 gives 0 and 127 gives 1.
        lane(channel, {.kind = AutoKind::pan}, group, false, false,
             [](double x) { return std::clamp(x <= 64 ? (x - 64) / 64 : (x - 64) / 63, -1.0, 1.0); });
    }
}

// Controllers, channel pressure and pitch bend, which Logic applies on instrument channels only.
void AutomationReader::midiLane(const ChannelPtr& channel, const Group& group) {
    if (!channel) return refuse(std::string(noArrangeTrack));
    if (!in_.instChannels.contains(channel->serial())) {
        return refuse("MIDI controller automation on a non-instrument channel (Logic does not apply it there)");
    }
    // The status goes into the mapping because pitch bend has a different range from the other two
    // kinds.
    lane(channel, midiTarget(group.status, group.id), group, false, false,
         [status = group.status](double x) { return midiValue(status, x); });
}

void AutomationReader::plugin(const ChannelPtr& channel, const Group& group, const std::vector<Group>& all) {
    // The low part of the status is the slot, counted from 1: 0x53 is slot 3.
    const PluginPtr* inserted = channelEntry(in_.insertSlots, channel, group.status - 0x50);
    if (!inserted) return refuse(std::string(unidentifiedPlugin));
    const PluginPtr& plugin = *inserted;
    // Built-in plug-ins leave before the format test, which would refuse those that are not Audio
    // Units.
    if (plugin->stock) return builtIn(channel, plugin, group, all);
    if (plugin->format != PluginFormat::au) return refuse(std::string(logicPlugin));
    const auto params = AUParams::paramList(plugin->pluginID);
    if (!params) {
        return refuse(fmt::format("plug-in parameter automation on '{}' (no parameter list for {})", plugin->name,
                                  plugin->pluginID));
    }
    // The id is a position in the parameter list, not the Audio Unit's own parameter id. Id 4
    // means the fifth entry, and the target then stores that entry's id.
    if (group.id >= std::ssize(*params)) {
        return refuse(fmt::format("plug-in parameter automation on '{}' (index {} not in its parameter list)",
                                  plugin->name, group.id));
    }
    const AUParams::Param param = (*params)[group.id];
    lane(
        channel,
        {.kind = AutoKind::pluginParam, .plugin = plugin, .paramID = std::to_string(param.id), .paramName = param.name},
        group, false, false, [param](double x) { return AUParams::modelValue(param, x); });
}

void AutomationReader::builtIn(const ChannelPtr& channel, const PluginPtr& plugin, const Group& group,
                               const std::vector<Group>& all) {
    const StockFX::LogicDevice* device = StockFX::byPluginID(plugin->pluginID);
    // Finds another lane of the same plug-in: the same status, and so the same slot, with a
    // different id.
    const auto groupOf = [&](int id) -> const Group* {
        const auto found =
            std::ranges::find_if(all, [&](const Group& g) { return g.status == group.status && g.id == id; });
        return found == all.end() ? nullptr : &*found;
    };
    bool copied = false;
    if (device) {
        // Some parameters are copies of another one. If both lanes hold the same events, this one
        // is dropped without a message, as the other carries them; if they differ or the other is
        // absent, reading goes on.
        if (const auto copy = StockAuto::logicCopyOf(device->key(), group.id)) {
            copied = true;
            const Group* other = groupOf(static_cast<int>(*copy));
            if (other && sameEvents(other->events, group.events)) return;
        }
    }
    bool glow = false;
    // Lanes 8 and 10 of this device are read together when lane 10 is present and readable. Lane 8
    // is then skipped by itself and taken in when the loop in holder() reaches lane 10. Otherwise
    // lane 8 is read like any other.
    if (device && device->key() == StockFX::LogicKey::chromaGlow && groupOf(10) &&
        !StockAuto::logicReader(*plugin, 10).keys.empty()) {
        if (group.id == 8) return;
        glow = true;
    }
    const StockAuto::LogicReading reading = StockAuto::logicReader(*plugin, group.id);
    std::optional<std::string> note = reading.refusal;
    if (copied) {
        // Takes the place of the reading's own refusal, and is used only when the reading has no
        // keys.
        note = fmt::format(
            "automation of Logic's {} right channel cut filters not converted (the left channel's lanes are read)",
            device->name);
    }
    if (reading.keys.empty()) return refuse(note.value_or(std::string(logicPlugin)));
    // Values stay as stored, because mappedLane does the conversion for each key. One stored lane
    // can feed several keys with different mappings.
    const std::vector<AutoPoint> stored = points(group, false, false, [](double x) { return x; });
    for (const StockAuto::LogicReading::Key& key : reading.keys) {
        const AutoTarget target{
            .kind = AutoKind::nativeParam, .plugin = plugin, .paramID = "stock:" + key.key, .paramName = key.key};
        const Automation source(target, stored, std::nullopt, "logic");
        // A null result means that this key gets no lane; the remaining keys are still tried.
        if (AutomationPtr mapped = StockAuto::mappedLane(source, target, key.stepped, key.smooth)) {
            channel->automation.push_back(std::move(mapped));
        }
    }
    // Runs only for lane 10, so the combined lane is made once per group. Without a lane 8, output
    // stays unset, which is not the same as a lane without points.
    if (glow && group.id == 10 && !stored.empty()) {
        std::optional<StockAuto::Points> output;
        if (const Group* eight = groupOf(8)) output = points(*eight, false, false, [](double x) { return x; });
        if (AutomationPtr lane = StockAuto::glowOutputLane(plugin, stored, output))
            channel->automation.push_back(std::move(lane));
    }
}

void AutomationReader::report() {
    // The map is sorted by reason, so the messages come in the same order whatever the order of
    // the lanes in the file.
    for (const auto& [reason, n] : refused_) {
        song_.lost.push_back(fmt::format("{}: {} {}", reason, n, n == 1 ? "lane" : "lanes"));
    }
    if (unread_ > 0) {
        song_.warnings.push_back(fmt::format(
            "{} curved automation segments (Logic curve words) read through their stored ramp points", unread_));
    }
}

// What the segments of one lane add to.
struct LaneOutput {
    // The counter belongs to the caller and runs on over many lanes, while the budget is new for
    // each lane and limits the work that one lane can cause.
    std::vector<LanePoint> points;
    int64_t& unread;  // curve words not honoured
    Budget work{Limits::laneSamples, "ramp points of one automation lane"};
};

// The points of the segment from node i to node i + 1.
void segment(const std::vector<LaneEvent>& nodes, size_t i, std::span<const LaneEvent* const> ramps, bool step,
             bool gain, LaneOutput& out) {
    // Adds node a and whatever is needed between the nodes. Node b is left to the next segment or
    // to the end of lanePoints, otherwise it would appear twice.
    const LaneEvent& a = nodes[i];
    const LaneEvent& b = nodes[i + 1];
    const double span = b.tick - a.tick;
    // The place of a tick in the segment, from 0 to 1; a segment without length gives 0 instead of
    // dividing by zero.
    const auto relative = [&](double tick) { return span > 0 ? std::clamp((tick - a.tick) / span, 0.0, 1.0) : 0.0; };
    const bool curved = a.curve && a.curve->amount != 0;
    const auto countUnread = [&] {
        // A step lane holds its value whatever the curve says, so nothing is lost there and
        // nothing is counted.
        if (curved && !step) ++out.unread;
    };
    // Without ramp points between the nodes the value holds until node b and then jumps. A curve
    // word on such a segment counts as unread.
    if (step || ramps.empty()) {
        out.points.push_back({a.tick, a.value, true, 0});
        return countUnread();
    }
    // A curve word with other bytes set is not tried as a curve; amount 0 leads on to the straight
    // line test.
    const int amount = a.curve && a.curve->b4 == 0 && a.curve->b5 == 0 ? a.curve->amount : 0;
    // The curve is kept as one point with its amount only if all stored ramp points lie on it. A
    // single one outside the tolerance sends the segment to the tests below.
    if (amount != 0 && std::ranges::all_of(ramps, [&](const LaneEvent* r) {
            return std::abs(r->value - (a.value + (b.value - a.value) * logicCurveY(relative(r->tick), amount))) <=
                   curveTolerance;
        })) {
        out.points.push_back({a.tick, a.value, false, amount});
        return;
    }
    // The value a straight segment would have at this ramp point. From 40 at tick 0 to 80 at tick
    // 100, a plain lane has 50 at tick 25. In a gain lane the line is straight in gain, so both
    // ends are converted and the result is turned back into a fader value. Ramp points lie
    // strictly between the nodes, so span is above zero here.
    const auto expected = [&](const LaneEvent* r) {
        if (!gain) return a.value + (b.value - a.value) * (r->tick - a.tick) / span;
        const double g0 = gainFromFader(a.value);
        const double g1 = gainFromFader(b.value);
        return faderFromGain(g0 + (g1 - g0) * (r->tick - a.tick) / span);
    };
    const bool straight = std::ranges::all_of(
        ramps, [&](const LaneEvent* r) { return std::abs(r->value - expected(r)) <= curveTolerance; });
    if (straight) {
        out.points.push_back({a.tick, a.value, false, 0});
    } else if (gain) {
        // A bent gain segment is thinned out. The line includes both nodes, so that the kept
        // points join up with the neighbouring segments.
        std::vector<std::pair<double, double>> line{{a.tick, a.value}};
        for (const LaneEvent* r : ramps) line.emplace_back(r->tick, r->value);
        line.emplace_back(b.tick, b.value);
        std::vector<size_t> kept = simplify(line, gainTolerance, &out.work);
        // The last kept index is node b, which the next segment adds.
        kept.pop_back();
        for (const size_t k : kept) out.points.push_back({line[k].first, line[k].second, false, 0});
    } else {
        // Without the gain rule the ramp points are taken over one by one.
        out.points.push_back({a.tick, a.value, false, 0});
        for (const LaneEvent* r : ramps) out.points.push_back({r->tick, r->value, false, 0});
    }
    countUnread();
}

bool hasNode(std::span<const LaneEvent> events) {
    // A node is an event without the ramp point flag.
    return std::ranges::any_of(events, [](const LaneEvent& e) { return (e.flags & AutomationEvent::rampPoint) == 0; });
}

// A lane without nodes is drawn from its first point to its last, through the others.
std::vector<LaneEvent> withEndNodes(std::span<const LaneEvent> events) {
    // Needs at least one event, since front() is called below. A single event is both first and
    // last and becomes one node.
    std::vector<LaneEvent> all(events.begin(), events.end());
    for (size_t i = 0; i < all.size(); ++i) {
        const bool end = i == 0 || i + 1 == all.size();
        all[i].flags = end ? all[i].flags & ~AutomationEvent::rampPoint : all[i].flags | AutomationEvent::rampPoint;
        if (!end) all[i].curve.reset();
    }
    // The curve of the first event is dropped as well, so the segment is judged by its ramp points
    // alone.
    all.front().curve.reset();
    return all;
}

// Before the song start: the last value there holds from tick 0.
void fromSongStart(std::vector<LanePoint>& points) {
    std::optional<LanePoint> before;
    // Leaves the last removed point in `before`. With points at ticks -960 and -480 and the next
    // at 480, the one from -480 is put back at tick 0; a point already at tick 0 makes that
    // needless.
    std::erase_if(points, [&](const LanePoint& p) {
        if (p.tick >= 0) return false;
        before = p;
        return true;
    });
    if (before && (points.empty() || points.front().tick > 0))
        points.insert(points.begin(), {0, before->value, before->hold, before->curve});
}

// A hold of the value that the hold before it has, at the same tick or one tick before the next point, only ends
// that hold: steps are written so. Any other point that repeats a value is the song's own.
std::vector<LanePoint> withoutHoldEnds(const std::vector<LanePoint>& points) {
    std::vector<LanePoint> kept;
    for (size_t i = 0; i < points.size(); ++i) {
        const LanePoint& p = points[i];
        // Compared as the fixed-point numbers of the file, so that rounding in the conversion to
        // double does not make equal values differ.
        const bool repeats = !kept.empty() && kept.back().hold && p.hold &&
                             roundHalfEven(kept.back().value * LogicTaper::fixedPointOne) ==
                                 roundHalfEven(p.value * LogicTaper::fixedPointOne);
        // Holds of 100 at tick 0, 100 at tick 959 and 20 at tick 960 lose the middle one. Were it
        // at tick 480, it would stay.
        if (repeats && (p.tick == kept.back().tick || (i + 1 < points.size() && points[i + 1].tick - p.tick <= 1)))
            continue;
        kept.push_back(p);
    }
    return kept;
}

}  // namespace

bool isMidiLaneStatus(uint8_t status) {
    // The low four bits are the MIDI channel, so 0xB0 and 0xB3 are both controllers.
    const int high = status & 0xF0;
    return high == 0xB0 || high == 0xD0 || high == 0xE0;
}

// Status 0xB2 with id 7 is controller 7 on channel 2, counted from 0. The controller is set for
// that kind only.
AutoTarget midiTarget(uint8_t status, uint16_t id) {
    const int high = status & 0xF0;
    AutoTarget target{.kind = high == 0xB0   ? AutoKind::midiCC
                              : high == 0xD0 ? AutoKind::channelPressure
                                             : AutoKind::pitchBend,
                      .midiChannel = status & 0x0F};
    if (high == 0xB0) target.controller = id;
    return target;
}

double midiValue(uint8_t status, double stored) {
    // The stored value has its centre at 64 and is spread over the 14-bit range: 0 gives -8192, 64
    // gives 0 and 96 gives 4096. The clamp is needed at the top, where 128 would give 8192.
    if ((status & 0xF0) == 0xE0) return std::clamp((stored - 64) * 128, -8192.0, 8191.0);
    return std::clamp(stored, 0.0, 127.0);
}

std::map<int64_t, ByteView> automationHolders(const std::vector<LRecord>& records) {
    return automationFolders(records).holderByObject;
}

std::vector<LaneEvent> automationEvents(ByteView holder) {
    const ByteReader payload(RecordView(holder).payload());
    std::vector<LaneEvent> events;
    // Entries have a fixed size. Reading stops when no whole entry is left, even if no end event
    // was met.
    for (int64_t at = 0; payload.has(at, AutomationEvent::size); at += AutomationEvent::size) {
        if (payload.at(AutomationEvent::status + at) == EndEvent::status &&
            payload.at(EndEvent::position + at) == EndEvent::endMark) {
            break;
        }
        const uint8_t mark = payload.at(CurveWord::mark + at);
        // An entry with the top bit set in its mark is no event of its own. A curve word belongs
        // to the event before it; one with no event before it, and any other such entry, is
        // skipped.
        if ((mark & 0x80) != 0) {
            if (mark == CurveWord::curveMark && !events.empty()) {
                events.back().curve = Curve{payload.at(CurveWord::b4 + at), payload.at(CurveWord::b5 + at),
                                            payload.at(CurveWord::amount + at)};
            }
            continue;
        }
        // Ticks count from the song start, so events before it are negative until fromSongStart
        // deals with them.
        events.push_back({.tick = static_cast<double>(payload.at(AutomationEvent::position + at)) - Events::songStart +
                                  payload.at(AutomationEvent::tickFraction + at) / AutomationEvent::fractionsOfTick,
                          .value = payload.at(AutomationEvent::value + at) / LogicTaper::fixedPointOne,
                          .id = payload.at(AutomationEvent::id + at),
                          .status = payload.at(AutomationEvent::status + at),
                          .flags = payload.at(AutomationEvent::flags + at),
                          .curve = std::nullopt});
    }
    return events;
}

// Gives the indices of the points to keep, the first and the last among them. From each kept point
// it reaches as far as the points in between stay within the tolerance of a line that is straight
// in gain. The deviation itself is measured in fader units. A null budget means no limit.
std::vector<size_t> simplify(const std::vector<std::pair<double, double>>& points, double tolerance, Budget* work) {
    std::vector<size_t> kept{0};
    if (points.empty()) return {};
    const size_t last = points.size() - 1;
    size_t anchor = 0;
    while (anchor < last) {
        size_t next = last;
        // Two neighbours have nothing between them, so the first candidate is two points on.
        for (size_t k = anchor + 2; k <= last; ++k) {
            if (work) work->spend(static_cast<double>(k - anchor - 1));  // every candidate tests all points before it
            const auto [ta, va] = points[anchor];
            const auto [tk, vk] = points[k];
            const double ga = gainFromFader(va);
            const double gk = gainFromFader(vk);
            bool passes = true;
            for (size_t j = anchor + 1; j < k && passes; ++j) {
                // Two points at the same tick have no slope, so the anchor's value is used.
                const double t = tk > ta ? (points[j].first - ta) / (tk - ta) : 0;
                passes = std::abs(points[j].second - faderFromGain(ga + (gk - ga) * t)) <= tolerance;
            }
            if (!passes) {
                // The candidate before the failing one is still good. It is at least anchor + 1,
                // so the loop moves forward.
                next = k - 1;
                break;
            }
        }
        if (anchor + 2 > last) next = last;
        kept.push_back(next);
        anchor = next;
    }
    return kept;
}

std::vector<LanePoint> lanePoints(std::span<const LaneEvent> events, bool step, bool gain, int64_t& unread) {
    std::vector<LaneEvent> made;
    if (!events.empty() && !hasNode(events)) made = withEndNodes(events);
    // `made` has to live as long as this view and the ramp pointers, which may look into it.
    const std::span<const LaneEvent> all = made.empty() ? events : made;
    // The ramp points by time, in file order where times are equal, so that each segment finds its own.
    std::vector<LaneEvent> nodes;
    std::vector<const LaneEvent*> rampsByTime;
    for (const LaneEvent& e : all) {
        if ((e.flags & AutomationEvent::rampPoint) == 0) {
            nodes.push_back(e);
        } else {
            rampsByTime.push_back(&e);
        }
    }
    std::ranges::stable_sort(rampsByTime, {}, &LaneEvent::tick);
    LaneOutput out{{}, unread};
    for (size_t i = 0; i < nodes.size(); ++i) {
        // Nothing follows the last node, so its value holds.
        if (i + 1 == nodes.size()) {
            out.points.push_back({nodes[i].tick, nodes[i].value, true, 0});
            break;
        }
        // Only ramp points strictly between the two nodes are taken; one at a node's own tick is
        // left out, as the node sets the value there.
        const auto first = std::ranges::upper_bound(rampsByTime, nodes[i].tick, {}, &LaneEvent::tick);
        const auto last = std::ranges::lower_bound(rampsByTime, nodes[i + 1].tick, {}, &LaneEvent::tick);
        // Where the next node is not later than this one, the range would run backwards; max makes
        // it empty.
        const std::span<const LaneEvent* const> between(first, std::max(first, last));
        out.work.spend(static_cast<double>(between.size()));  // nodes out of order visit them again
        segment(nodes, i, between, step, gain, out);
    }
    // The start is settled first, so that a point put at tick 0 also takes part in the clean-up of
    // holds.
    fromSongStart(out.points);
    return withoutHoldEnds(out.points);
}

void readAutomation(const std::vector<LRecord>& records, const AutomationInput& input, Project& song) {
    AutomationReader reader(input, song);
    for (const auto& [object, holder] : automationHolders(records)) {
        std::vector<LaneEvent> events = automationEvents(holder);
        if (events.empty()) continue;
        const auto channel = input.channels.find(object);
        // A holder whose object has no channel is still read, with a null channel, so that its
        // lanes show up among the refused ones.
        reader.holder(std::move(events), channel == input.channels.end() ? nullptr : channel->second);
    }
    reader.report();
}

}  // namespace trell::LogicRead

#include "formats/logic/write/Automation.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "base/Numbers.h"
#include "formats/logic/format/Events.h"
#include "formats/logic/format/RecordView.h"
#include "formats/logic/format/Records.h"
#include "formats/logic/write/StripSlots.h"
#include "model/Automation.h"
#include "model/LogicTaper.h"

namespace trell::Logic::LogicAutomation {
using LogicExtras::RecordPtr;

namespace {

constexpr std::string_view rootNames[] = {"Track Automation Root Folder", "Automation"};
constexpr double unit = 16777216.0;  // 2^24
constexpr int64_t positionOrigin = 38400;

std::optional<uint16_t> idOf(AutoKind kind) {
    switch (kind) {
        case AutoKind::volume: return 7;
        case AutoKind::mute: return 9;
        case AutoKind::pan: return 10;
        default: return std::nullopt;
    }
}

bool stepped(AutoKind kind) { return kind == AutoKind::mute; }

double quantised(double x) {
    if (std::isnan(x)) return 0;
    const double raw = std::nearbyint(x * unit);
    return std::clamp(raw, -9.2e18, 9.2e18) / unit;
}

void put32(Bytes& bytes, int64_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get32(ByteView bytes, int64_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    return v;
}

Bytes word(uint8_t status, uint16_t id, double tick, double raw, uint8_t flags) {
    Bytes event(AutomationEvent::size, 0);
    event[0] = status;
    const double whole = std::floor(tick);
    const auto fraction = static_cast<uint32_t>(std::min(std::nearbyint((tick - whole) * 65536), 65535.0));
    event[2] = static_cast<uint8_t>(fraction);
    event[3] = static_cast<uint8_t>(fraction >> 8);
    put32(event, 4, whole + positionOrigin < 0 ? 0 : static_cast<uint32_t>(whole + positionOrigin));
    put32(event, 8, static_cast<uint32_t>(std::clamp(raw, 0.0, 4294967295.0)));
    event[12] = static_cast<uint8_t>(id);
    event[13] = static_cast<uint8_t>(id >> 8);
    event[15] = flags;
    return event;
}

struct Point {
    double tick;
    double value;
    bool hold;
};

// The first "qeSM" and "qSvE" of each sequence number.
struct Sequences {
    std::map<int64_t, RecordPtr> sequences, events;
    std::vector<int64_t> order;
};
Sequences sequencesOf(const LogicProjectData& data) {
    Sequences found;
    for (const RecordPtr& record : data.records) {
        if ((record->tag != Tag::sequence && record->tag != Tag::events) ||
            std::ssize(record->raw) < RecordHeader::size) {
            continue;
        }
        const RecordView view(record->raw);
        if (view.seqClass() != sequenceClass) continue;
        const int64_t n = view.sequenceNumber();
        if (record->tag == Tag::sequence) {
            if (found.sequences.emplace(n, record).second) found.order.push_back(n);
        } else {
            found.events.emplace(n, record);
        }
    }
    return found;
}

std::string sequenceName(const RecordPtr& record) { return SequenceView(record->raw).name(); }

std::map<int64_t, RecordPtr> holders(const LogicProjectData& data) {
    Sequences all = sequencesOf(data);
    std::map<int64_t, RecordPtr> out;
    for (const int64_t n : all.order) {
        if (std::ranges::find(rootNames, sequenceName(all.sequences[n])) == std::end(rootNames) ||
            !all.events.contains(n)) {
            continue;
        }
        const ByteReader folder{RecordView(all.events[n]->raw).payload()};
        for (int64_t at = 0; folder.has(at, PlacementEvent::size); at += PlacementEvent::size) {
            if (folder.at<uint8_t>(at) != PlacementEvent::midiRegion ||
                folder.at<uint8_t>(at + PlacementEvent::mark.offset) != PlacementEvent::placementMark) {
                continue;
            }
            const auto child = folder.at<uint32_t>(at + PlacementEvent::childRef.offset);
            if (child == PlacementEvent::noChild) continue;
            const auto sequence = all.sequences.find(child >> 2);
            const auto holder = all.events.find(child >> 2);
            if (sequence == all.sequences.end() || holder == all.events.end() ||
                !sequenceName(sequence->second).starts_with("*Automation")) {
                continue;
            }
            out.emplace(folder.at<uint32_t>(at + PlacementEvent::objectRef.offset), holder->second);
        }
    }
    return out;
}

// Channel-strip objects by name; the first of a name wins.
std::map<std::string, int64_t> trackKeys(const LogicProjectData& data) {
    std::map<std::string, int64_t> keys;
    for (const RecordPtr& record : data.records) {
        if (record->tag != Tag::object || std::ssize(record->raw) < Object::name) continue;
        const ObjectView view(record->raw);
        if (view.kind() != 4 && view.kind() != 5) continue;
        keys.emplace(view.name(), view.referenceNumber());
    }
    return keys;
}

bool isEnd(ByteView slot) {
    return slot[0] == EndEvent::status && slot[4] == 0xFF && slot[5] == 0xFF && slot[6] == 0xFF && slot[7] == 0x3F;
}

void setHolderEvents(LXRecord& holder, std::vector<Bytes> added) {
    const ByteView payload = RecordView(holder.raw).payload();
    std::vector<Bytes> entries;
    for (int64_t at = 0; at + AutomationEvent::size <= std::ssize(payload); at += AutomationEvent::size) {
        const ByteView slot = payload.subspan(at, AutomationEvent::size);
        if (isEnd(slot)) break;
        if ((slot[7] & 0x80) != 0 && !entries.empty()) {
            entries.back().insert(entries.back().end(), slot.begin(), slot.end());
        } else {
            entries.emplace_back(slot.begin(), slot.end());
        }
    }
    for (Bytes& each : added) entries.push_back(std::move(each));
    std::ranges::stable_sort(entries, [](const Bytes& a, const Bytes& b) {
        const auto key = [](const Bytes& e) {
            return (static_cast<uint64_t>(get32(e, 4)) << 16) | (e[2] | (e[3] << 8));
        };
        return key(a) < key(b);
    });
    Bytes out;
    for (const Bytes& each : entries) out.insert(out.end(), each.begin(), each.end());
    const uint8_t tail[] = {0xF1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0};
    out.insert(out.end(), std::begin(tail), std::end(tail));
    LogicExtras::setPayload(holder, out);
}

}  // namespace

bool writes(AutoKind kind) { return idOf(kind).has_value(); }

double value(AutoKind kind, double x) {
    switch (kind) {
        case AutoKind::volume: return LogicTaper::fixed(x) / unit;
        case AutoKind::pan: {
            const double p = std::clamp(x, -1.0, 1.0);
            const double v = p <= 0 ? 64 * p + 64 : 63 * p + 64;
            const double whole = std::round(v);
            return std::abs(v - whole) < 1e-6 ? whole : v;
        }
        default: return x >= 0.5 ? 1 : 0;
    }
}

std::vector<Bytes> laneEvents(const Automation& lane, uint16_t id) {
    const AutoKind kind = lane.target.kind;
    const bool step = stepped(kind);
    const auto map = [&](double x) { return quantised(value(kind, x)); };
    std::vector<Point> given;
    std::optional<AutoPoint> before;
    for (const AutoPoint& p : lane.points) {
        if (p.time < 0) {
            before = p;
            continue;
        }
        given.push_back({std::nearbyint(p.time * 960 * 65536) / 65536, map(p.value), step || p.hold});
    }
    if (before && (given.empty() || given.front().tick > 0)) {
        given.insert(given.begin(), {0, map(lane.valueAt(0)), step || given.empty() || before->hold});
    }
    if (given.empty()) return {};
    std::vector<Point> points;
    if (given.front().tick > 0)
        points.push_back({0, lane.defaultValue ? map(*lane.defaultValue) : given.front().value, true});
    for (const Point& p : given) {
        if (!points.empty() && p.tick <= points.back().tick) {
            const Point last = points.back();
            points.pop_back();
            if (p.tick - 1 >= 0 && (points.empty() || points.back().tick < p.tick - 1))
                points.push_back({p.tick - 1, last.value, true});
        }
        points.push_back(p);
    }
    constexpr uint8_t status = AutomationEvent::channelParameter;
    std::vector<Bytes> events;
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& p = points[i];
        events.push_back(word(status, id, p.tick, p.value * unit, 0));
        if (i + 1 == points.size()) break;
        const Point& next = points[i + 1];
        if (p.hold) {
            if (p.tick < next.tick - 1 && next.value != p.value)
                events.push_back(word(status, id, next.tick - 1, p.value * unit, 0));
            continue;
        }
        const double span = next.tick - p.tick, dv = next.value - p.value;
        if (span <= 0 || dv == 0) continue;
        const double n = std::min(std::ceil(std::abs(dv) * 32 - 1e-9), std::floor(span * 0.25));
        for (int j = 1; j < n; ++j) {
            double v = p.value + dv * j / n;
            if (kind == AutoKind::volume) {
                const auto gain = [](double u) { return u <= 0 ? 0.0 : (u / 90) * (u / 90); };
                const double g = gain(p.value) + (gain(next.value) - gain(p.value)) * j / n;
                v = g > 0 ? std::min(std::sqrt(g) * 90, 127.0) : 0;
            }
            events.push_back(word(status, id, p.tick + span * j / n, quantised(v) * unit, AutomationEvent::rampPoint));
        }
    }
    return events;
}

Written addAutomation(LogicProjectData& data, const std::vector<TrackLanes>& tracks, const Warn& warn) {
    Written written;
    if (tracks.empty()) return written;
    const std::map<std::string, int64_t> keys = trackKeys(data);
    const std::map<int64_t, RecordPtr> found = holders(data);
    for (const auto& [name, channel] : tracks) {
        if (channel->automation.empty()) continue;
        const auto key = keys.find(LogicExtras::stripLookupName(name));
        const auto holder = key == keys.end() ? found.end() : found.find(key->second);
        if (holder == found.end()) {
            warn(fmt::format("automation on '{}' not written: no automation holder for the track", name));
            continue;
        }
        std::vector<uint16_t> done;
        std::vector<Bytes> events;
        for (const AutomationPtr& lane : channel->automation) {
            const std::optional<uint16_t> id = idOf(lane->target.kind);
            if (!id) continue;  // reported with the lanes the writer does not carry
            if (std::ranges::find(done, *id) != done.end()) {
                warn(fmt::format("{} automation on '{}' not written: a lane for the same Logic parameter (status 0x50 "
                                 "id {}) is already written",
                                 rawValues(AutoKind{})[static_cast<size_t>(lane->target.kind)], name, *id));
                continue;
            }
            done.push_back(*id);
            std::vector<Bytes> lanePoints = laneEvents(*lane, *id);
            if (lanePoints.empty()) continue;
            ++written.lanes;
            for (Bytes& each : lanePoints) {
                if ((each[15] & AutomationEvent::rampPoint) == 0) ++written.points;
                events.push_back(std::move(each));
            }
        }
        if (!events.empty()) setHolderEvents(*holder->second, std::move(events));
    }
    return written;
}

}  // namespace trell::Logic::LogicAutomation

#include "formats/logic/write/AutomationHolders.h"

#include <algorithm>

#include "formats/logic/format/Events.h"
#include "formats/logic/format/RecordView.h"
#include "formats/logic/format/Records.h"
#include "formats/logic/write/RecordBytes.h"

namespace trell::Logic::LogicAutomation {
namespace {

bool isSequenceRecord(const LXRecord& record, std::string_view tag, int64_t least) {
    return record.tag == tag && std::ssize(record.raw) >= least && RecordView(record.raw).seqClass() == sequenceClass;
}

bool isRootName(std::string_view name) { return std::ranges::find(rootNames, name) != std::end(rootNames); }

// The sequence numbers of the automation root folders, in record order.
std::vector<int64_t> rootFolders(const LogicProjectData& data) {
    std::vector<int64_t> numbers;
    for (const RecordPtr& record : data.records) {
        if (!isSequenceRecord(*record, Tag::sequence, RecordHeader::size)) continue;
        const int64_t n = RecordView(record->raw).sequenceNumber();
        if (isRootName(SequenceView(record->raw).name()) && std::ranges::find(numbers, n) == numbers.end())
            numbers.push_back(n);
    }
    return numbers;
}

// The first event record of a sequence number.
RecordPtr eventsOf(const LogicProjectData& data, int64_t number) {
    for (const RecordPtr& record : data.records)
        if (isSequenceRecord(*record, Tag::events, RecordHeader::size) &&
            RecordView(record->raw).sequenceNumber() == number)
            return record;
    return nullptr;
}

// Calls `each` with the payload offset of every object entry of a folder.
template <class Each>
void forEachEntry(const LXRecord& folder, Each each) {
    const ByteReader payload{RecordView(folder.raw).payload()};
    for (int64_t at = 0; payload.has(at, PlacementEvent::size); at += PlacementEvent::size) {
        if (payload.at(PlacementEvent::status + at) == PlacementEvent::midiRegion &&
            payload.at(PlacementEvent::mark + at) == PlacementEvent::placementMark) {
            each(at, payload);
        }
    }
}

// The first "qeSM" and "qSvE" of each sequence number, and the order of the first "qeSM" of each.
struct Sequences {
    std::map<int64_t, RecordPtr> sequences, events;
    std::vector<int64_t> order;
};
Sequences sequencesOf(const LogicProjectData& data) {
    Sequences found;
    for (const RecordPtr& record : data.records) {
        const bool sequence = isSequenceRecord(*record, Tag::sequence, RecordHeader::size);
        if (!sequence && !isSequenceRecord(*record, Tag::events, RecordHeader::size)) continue;
        const int64_t n = RecordView(record->raw).sequenceNumber();
        if (!sequence) {
            found.events.emplace(n, record);
        } else if (found.sequences.emplace(n, record).second) {
            found.order.push_back(n);
        }
    }
    return found;
}

bool isEnd(ByteView slot) {
    return slot[AutomationEvent::status.offset] == EndEvent::status && slot[4] == 0xFF && slot[5] == 0xFF &&
           slot[6] == 0xFF && slot[7] == 0x3F;
}

}  // namespace

std::map<int64_t, RecordPtr> holders(const LogicProjectData& data) {
    Sequences all = sequencesOf(data);
    std::map<int64_t, RecordPtr> out;
    for (const int64_t n : all.order) {
        const auto folder = all.events.find(n);
        if (!isRootName(SequenceView(all.sequences[n]->raw).name()) || folder == all.events.end()) continue;
        forEachEntry(*folder->second, [&](int64_t at, const ByteReader& payload) {
            const uint32_t child = payload.at(PlacementEvent::childRef + at);
            if (child == PlacementEvent::noChild) return;
            const auto sequence = all.sequences.find(child >> 2);
            const auto holder = all.events.find(child >> 2);
            if (sequence == all.sequences.end() || holder == all.events.end() ||
                !SequenceView(sequence->second->raw).name().starts_with("*Automation")) {
                return;
            }
            out.emplace(payload.at(PlacementEvent::objectRef + at), holder->second);
        });
    }
    return out;
}

std::map<std::string, int64_t> trackKeys(const LogicProjectData& data) {
    std::map<std::string, int64_t> keys;
    for (const RecordPtr& record : data.records) {
        if (record->tag != Tag::object || std::ssize(record->raw) < Object::name) continue;
        const ObjectView view(record->raw);
        if (view.linksStrip()) keys.emplace(view.name(), view.referenceNumber());
    }
    return keys;
}

void setHolderEvents(LXRecord& holder, std::vector<KeyedEvent> added) {
    const ByteView payload = RecordView(holder.raw).payload();
    std::vector<KeyedEvent> events;
    for (int64_t at = 0; at + AutomationEvent::size <= std::ssize(payload); at += AutomationEvent::size) {
        EventWord slot;
        std::ranges::copy(payload.subspan(at, AutomationEvent::size), slot.begin());
        if (isEnd(slot)) break;
        if ((slot[CurveWord::mark.offset] & 0x80) != 0 && !events.empty()) {
            events.emplace_back(events.back().key, slot);
        } else {
            events.emplace_back(slot);
        }
    }
    if (events.empty()) {
        events = std::move(added);
    } else {
        events.insert(events.end(), added.begin(), added.end());
    }
    // The lanes come in time order each, and a holder of one lane is in order already.
    const auto byKey = [](const KeyedEvent& a, const KeyedEvent& b) { return a.key < b.key; };
    if (!std::ranges::is_sorted(events, byKey)) std::ranges::stable_sort(events, byKey);
    const uint8_t tail[] = {EndEvent::status, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes out(events.size() * AutomationEvent::size + sizeof tail);
    auto at = out.begin();
    for (const KeyedEvent& each : events) at = std::ranges::copy(each.word, at).out;
    std::ranges::copy(tail, at);
    LogicExtras::setPayload(holder, out);
}

void fixRowsImpl(LogicProjectData& data) {
    for (const int64_t folder : rootFolders(data)) {
        const RecordPtr entries = eventsOf(data, folder);
        if (!entries) continue;
        std::map<uint32_t, uint16_t> rows;
        for (const RecordPtr& record : data.records) {
            if (!isSequenceRecord(*record, Tag::row, 48)) continue;
            const RecordView view(record->raw);
            const uint16_t row = view.get(Row::rowRank);
            if (view.sequenceNumber() == folder && row != 0xFFFF) rows.emplace(view.get(Row::objectNumber), row);
        }
        std::vector<std::pair<int64_t, uint16_t>> changes;
        forEachEntry(*entries, [&](int64_t at, const ByteReader& payload) {
            const auto row = rows.find(payload.at(PlacementEvent::objectRef + at));
            if (row == rows.end()) return;
            const auto track = static_cast<uint16_t>(row->second + 1);
            if (payload.at(PlacementEvent::track + at) != track) changes.emplace_back(at, track);
        });
        for (const auto& [at, track] : changes)
            lxPut16(entries->raw, RecordHeader::size + at + PlacementEvent::track.offset, track);
    }
}

std::vector<RecordPtr> rootQsves(const LogicProjectData& data) {
    const std::vector<int64_t> folders = rootFolders(data);
    std::vector<RecordPtr> out;
    std::vector<int64_t> seen;
    for (const RecordPtr& record : data.records) {
        if (!isSequenceRecord(*record, Tag::events, RecordHeader::size)) continue;
        const int64_t n = RecordView(record->raw).sequenceNumber();
        if (std::ranges::find(folders, n) != folders.end() && std::ranges::find(seen, n) == seen.end()) {
            seen.push_back(n);
            out.push_back(record);
        }
    }
    return out;
}

}  // namespace trell::Logic::LogicAutomation

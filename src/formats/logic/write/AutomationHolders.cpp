/*
 * Finds, makes and fills the event records that hold each channel object's automation. A lookup
 * goes from a root folder's name to its events, from each entry there to a child sequence number,
 * and from that number to the child's event record. Holders reads the project once; `of` only
 * queues new records and folder entries, and `place` puts them into the project, so it has to be
 * called after the last `of`. Records are shared pointers, so a holder can be filled before or
 * after it is placed.
 */
#include "formats/logic/write/AutomationHolders.h"

#include <algorithm>
#include <set>

#include "formats/logic/format/Events.h"
#include "formats/logic/format/RecordView.h"
#include "formats/logic/format/Records.h"
#include "formats/logic/write/RecordBytes.h"
#include "formats/logic/write/SongPatchers.h"

namespace trell::Logic::LogicAutomation {
namespace {

// The length is tested before the class is read. `least` also has to cover what the caller goes on
// to read from the record.
bool isSequenceRecord(const LXRecord& record, std::string_view tag, int64_t least) {
    return record.tag == tag && std::ssize(record.raw) >= least && RecordView(record.raw).seqClass() == sequenceClass;
}

bool isRootName(std::string_view name) { return std::ranges::find(rootNames, name) != std::end(rootNames); }

// The sequence numbers of the automation root folders, in record order.
std::vector<int64_t> rootFolders(const LogicProjectData& data) {
    // Each number is listed once, however many sequence records carry it, so the front is the
    // first root folder in the project.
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
    // The offset passed on counts from the payload, not from the record; writing to `raw` needs
    // the header size added.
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
    // emplace keeps the first record of a number, so later duplicates are ignored.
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

// The status alone is not enough: the time bytes must also hold 0x3FFFFFFF, low byte first, as the
// tail in setHolderEvents does. The slot must have at least 8 bytes.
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
        // A root folder without an event record has no entries to walk and is passed over.
        if (!isRootName(SequenceView(all.sequences[n]->raw).name()) || folder == all.events.end()) continue;
        forEachEntry(*folder->second, [&](int64_t at, const ByteReader& payload) {
            const uint32_t child = payload.at(PlacementEvent::childRef + at);
            if (child == PlacementEvent::noChild) return;
            // The child reference is four times the sequence number, so 20 points at sequence 5.
            const auto sequence = all.sequences.find(child >> 2);
            const auto holder = all.events.find(child >> 2);
            // Both the named sequence and its event record must exist; a dangling entry leaves the
            // object without a holder here, and `of` would then make a new one.
            if (sequence == all.sequences.end() || holder == all.events.end() ||
                !SequenceView(sequence->second->raw).name().starts_with("*Automation")) {
                return;
            }
            out.emplace(payload.at(PlacementEvent::objectRef + at), holder->second);
        });
    }
    return out;
}

namespace {

constexpr int64_t firstHolderNumber = 3;  // after the arrange, 1, and the root folder, 2
constexpr int64_t mostSequenceNumber = Sequence::numbers - 1;
constexpr std::string_view holderName = "*Automation";
constexpr uint32_t folderEntryFlags = 0x400;  // as most entries of real automation folders hold it

// The row of the header alone that closes a sequence's rows, before its events.
bool isClosingRow(const LXRecord& record) {
    return std::ssize(record.raw) == RecordHeader::size && isSequenceRecord(record, Tag::row, RecordHeader::size);
}

// Where the next holder goes: after the folder's events and the holders that follow them.
size_t holderPosition(const LogicProjectData& data, const RecordPtr& folder) {
    // The folder has to be among the records, or the position would lie past their end. The
    // constructor takes it from there, and no record is removed in this class.
    size_t at = std::ranges::find(data.records, folder) - data.records.begin() + 1;
    // No sequence number is -1, so nothing but an "*Automation" sequence can start the run. After
    // it, closing rows and events count only while they carry its number; the first other record
    // ends the search.
    for (int64_t number = -1; at < data.records.size(); ++at) {
        const LXRecord& record = *data.records[at];
        if (isSequenceRecord(record, Tag::sequence, RecordHeader::size) &&
            SequenceView(record.raw).name().starts_with(holderName)) {
            number = RecordView(record.raw).sequenceNumber();
        } else if ((!isClosingRow(record) && !isSequenceRecord(record, Tag::events, RecordHeader::size)) ||
                   RecordView(record.raw).sequenceNumber() != number) {
            break;
        }
    }
    return at;
}

// A closing row to copy: the folder's own, else the project's first.
RecordPtr closingRowFor(const LogicProjectData& data, const RecordPtr& folderEvents) {
    const auto events = std::ranges::find(data.records, folderEvents);
    // The row before the folder's events is its own only when both carry the same header
    // reference. The test against begin comes first, as there is no record before that one.
    if (events != data.records.begin() && events != data.records.end() && isClosingRow(**(events - 1)) &&
        RecordView((*(events - 1))->raw).headerRef() == RecordView(folderEvents->raw).headerRef()) {
        return *(events - 1);
    }
    const auto any = std::ranges::find_if(data.records, [](const RecordPtr& each) { return isClosingRow(*each); });
    // Without any closing row in the project the result is null, and new holders are made without
    // one.
    return any == data.records.end() ? nullptr : *any;
}

}  // namespace

// Everything is looked up here and not refreshed, so sequences that other code adds while this
// object lives are unknown to it, and their numbers could be given out again.
Holders::Holders(LogicProjectData& data) : data_(data), existing_(holders(data)), searchFrom_(firstHolderNumber) {
    const std::vector<int64_t> folders = rootFolders(data);
    // Without a root folder the existing holders can still be returned, but `of` makes no new
    // ones.
    if (folders.empty()) return;
    folderNumber_ = folders.front();
    folder_ = eventsOf(data, folderNumber_);
    if (folder_) closingRow_ = closingRowFor(data, folder_);
    for (const RecordPtr& record : data.records) {
        // A number counts as taken when any record of the sequence class carries it, even one
        // without a sequence record.
        if (std::ssize(record->raw) >= RecordHeader::size && RecordView(record->raw).seqClass() == sequenceClass)
            taken_.insert(RecordView(record->raw).sequenceNumber());
        // The record has to reach the name, as `of` copies it and writes a new name there.
        if (!folderSequence_ && isSequenceRecord(*record, Tag::sequence, Sequence::name) &&
            RecordView(record->raw).sequenceNumber() == folderNumber_) {
            folderSequence_ = record;
        }
        // The folder's row of each object, counted from 1 as fixRowsImpl counts them.
        if (isSequenceRecord(*record, Tag::row, 48)) {
            const RecordView view(record->raw);
            const uint16_t row = view.get(Row::rowRank);
            // 0xFFFF stands for no row here; leaving it out also keeps the + 1 within 16 bits.
            if (view.sequenceNumber() == folderNumber_ && row != 0xFFFF)
                rows_.emplace(view.get(Row::objectNumber), static_cast<uint16_t>(row + 1));
        }
    }
}

// Numbers are only ever taken, so the search goes on from where the last one ended.
int64_t Holders::freeNumber() {
    // The number is not reserved: the same one comes back until `of` marks it as taken. The search
    // starts at 3, so 0 can mean that none is left.
    for (; searchFrom_ <= mostSequenceNumber; ++searchFrom_)
        if (!taken_.contains(searchFrom_)) return searchFrom_;
    return 0;
}

bool Holders::full() { return freeNumber() == 0; }

RecordPtr Holders::of(int64_t object) {
    // This comes before the checks below, so an existing holder is found even in a project without
    // a folder or a free number.
    if (const auto found = existing_.find(object); found != existing_.end()) return found->second;
    const int64_t number = freeNumber();
    if (!folder_ || !folderSequence_ || number == 0) return nullptr;
    // The sequence number stands above the low 18 bits of the header reference: 3 becomes 0xC0000.
    const auto reference = static_cast<uint32_t>(number << 18);

    // The folder's own sequence record is the template, so what is not overwritten here stays as
    // the folder has it.
    Bytes sequence = withName(folderSequence_->raw, Sequence::name, holderName);
    markSequenceParameters(sequence);
    lxPut32(sequence, RecordHeader::headerRef.offset, reference);
    // Only the header is copied, since the payload lists the folder's objects. The new record
    // begins with the end tail alone, and its length field must say so.
    Bytes events(folder_->raw.begin(), folder_->raw.begin() + RecordHeader::size);
    lxPut32(events, RecordHeader::headerRef.offset, reference);
    events.insert(events.end(), SongEvents::tail().begin(), SongEvents::tail().end());
    lxPut32(events, RecordHeader::payloadLength.offset, std::ssize(SongEvents::tail()));

    Bytes entry(PlacementEvent::size, 0);
    entry[PlacementEvent::status.offset] = PlacementEvent::midiRegion;
    lxPut32(entry, PlacementEvent::position.offset, Events::regionStart);
    lxPut32(entry, PlacementEvent::placementFlags.offset, folderEntryFlags);
    lxPut32(entry, PlacementEvent::objectRef.offset, object);
    const auto row = rows_.find(object);
    // An object without a row in the folder gets track 0.
    lxPut16(entry, PlacementEvent::track.offset, row == rows_.end() ? 0 : row->second);
    entry[PlacementEvent::mark.offset] = PlacementEvent::placementMark;
    lxPut32(entry, PlacementEvent::loopEnd.offset, PlacementEvent::loopToEnd);
    // The inverse of the shift in holders: sequence 3 is stored as 12.
    lxPut32(entry, PlacementEvent::childRef.offset, number * 4);
    entry[PlacementEvent::dynamics.offset] = 6;
    entry[PlacementEvent::gate.offset] = 6;
    entry[PlacementEvent::mark2.offset] = PlacementEvent::placementMark2;
    for (const int64_t at : PlacementEvent::continuations) entry[size_t(at)] = PlacementEvent::midiContinuation;
    entries_.insert(entries_.end(), entry.begin(), entry.end());

    const auto made = std::make_shared<LXRecord>(LXRecord{std::string(Tag::events), std::move(events)});
    made_.push_back(std::make_shared<LXRecord>(LXRecord{std::string(Tag::sequence), std::move(sequence)}));
    // The row has to stand between the sequence record and its events, and the sequence record has
    // to come first, because holderPosition recognises a holder by that order.
    if (closingRow_) {
        Bytes closing = closingRow_->raw;
        lxPut32(closing, RecordHeader::headerRef.offset, reference);
        made_.push_back(std::make_shared<LXRecord>(LXRecord{std::string(Tag::row), std::move(closing)}));
    }
    made_.push_back(made);
    // Both are noted at once, so that a second call for this object returns the same record and
    // the next object gets another number.
    taken_.insert(number);
    existing_.emplace(object, made);
    return made;
}

void Holders::place() {
    // Records are queued only when there is a folder, so past this line `folder_` is set.
    if (made_.empty()) return;
    Bytes payload = toBytes(RecordView(folder_->raw).payload());
    const int64_t tail = std::ssize(SongEvents::tail());
    // New entries go in before the end event, which has to stay last. A payload too short to hold
    // one gets them at its end.
    const auto end = std::ssize(payload) >= tail ? payload.end() - tail : payload.end();
    payload.insert(end, entries_.begin(), entries_.end());
    LogicExtras::setPayload(*folder_, payload);
    const size_t at = holderPosition(data_, folder_);
    data_.records.insert(data_.records.begin() + static_cast<int64_t>(at), made_.begin(), made_.end());
    // Emptying both lists makes a second call do nothing and lets more holders be made and placed
    // later.
    made_.clear();
    entries_.clear();
}

// Each call reads the whole project again; for many objects, one Holders with a single `place`
// does that once.
RecordPtr holderFor(LogicProjectData& data, int64_t object) {
    Holders holders(data);
    const RecordPtr holder = holders.of(object);
    holders.place();
    return holder;
}

std::map<std::string, int64_t> trackKeys(const LogicProjectData& data) {
    std::map<std::string, int64_t> keys;
    for (const RecordPtr& record : data.records) {
        // The length is tested before the view reads any field, and objects that link no strip are
        // left out.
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
        // Whatever follows the end event is dropped, as the payload is written anew with its own
        // tail.
        if (isEnd(slot)) break;
        // The high bit marks a word that belongs to the event before it, so it takes that event's
        // key. With no event before it, it is kept under the time its own bytes give.
        if ((slot[CurveWord::mark.offset] & 0x80) != 0 && !events.empty()) {
            events.emplace_back(events.back().key, slot);
        } else {
            events.emplace_back(slot);
        }
    }
    if (events.empty()) {
        events = std::move(added);
    } else {
        // The events already there come first, so the stable sort keeps them ahead of added ones
        // at the same time.
        events.insert(events.end(), added.begin(), added.end());
    }
    // The lanes come in time order each, and a holder of one lane is in order already.
    const auto byKey = [](const KeyedEvent& a, const KeyedEvent& b) { return a.key < b.key; };
    // The sort has to be stable: a curve word has the same key as its node, and another sort could
    // part them.
    if (!std::ranges::is_sorted(events, byKey)) std::ranges::stable_sort(events, byKey);
    const uint8_t tail[] = {EndEvent::status, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0};
    // Straight into the record, so that a dense lane's events are not held a third time.
    const std::span<uint8_t> out =
        LogicExtras::payloadRoom(holder, std::ssize(events) * AutomationEvent::size + std::ssize(tail));
    // `events` holds copies of the old words, so overwriting the payload cannot disturb them.
    auto at = out.begin();
    for (const KeyedEvent& each : events) at = std::copy_n(each.word.data(), each.word.size(), at);
    std::ranges::copy(tail, at);
}

void fixRowsImpl(LogicProjectData& data) {
    for (const int64_t folder : rootFolders(data)) {
        const RecordPtr entries = eventsOf(data, folder);
        if (!entries) continue;
        // emplace keeps the first row of an object, as the Holders constructor does.
        std::map<uint32_t, uint16_t> rows;
        for (const RecordPtr& record : data.records) {
            if (!isSequenceRecord(*record, Tag::row, 48)) continue;
            const RecordView view(record->raw);
            const uint16_t row = view.get(Row::rowRank);
            if (view.sequenceNumber() == folder && row != 0xFFFF) rows.emplace(view.get(Row::objectNumber), row);
        }
        // Changes are collected first and written after the walk, so that the walk reads the
        // entries unaltered.
        std::vector<std::pair<int64_t, uint16_t>> changes;
        forEachEntry(*entries, [&](int64_t at, const ByteReader& payload) {
            const auto row = rows.find(payload.at(PlacementEvent::objectRef + at));
            // An entry whose object has no row keeps its track number.
            if (row == rows.end()) return;
            // Row ranks count from 0 and tracks from 1, so rank 4 becomes track 5.
            const auto track = static_cast<uint16_t>(row->second + 1);
            if (payload.at(PlacementEvent::track + at) != track) changes.emplace_back(at, track);
        });
        for (const auto& [at, track] : changes)
            lxPut16(entries->raw, RecordHeader::size + at + PlacementEvent::track.offset, track);
    }
}

// Gives one event record per folder number, the same first one that eventsOf finds, but in the
// order of the event records and not of the folders.
std::vector<RecordPtr> rootFolderEvents(const LogicProjectData& data) {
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

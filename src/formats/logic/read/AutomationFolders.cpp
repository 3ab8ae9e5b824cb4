#include "formats/logic/read/AutomationFolders.h"

#include <algorithm>
#include <optional>

#include "base/Collections.h"
#include "formats/logic/format/Events.h"
#include "formats/logic/format/Records.h"
#include "formats/logic/read/Regions.h"

namespace trell::LogicRead {

using namespace Logic;

namespace {

// The first sequence record and the first event record of each sequence number, with the numbers in the order their
// sequences first appear.
struct Sequences {
    std::map<int64_t, ByteView> sequence;
    std::map<int64_t, ByteView> events;
    std::vector<int64_t> order;
};

Sequences sequencesOf(const std::vector<LRecord>& records) {
    Sequences found;
    for (const LRecord& record : records) {
        if ((record.tag != Tag::sequence && record.tag != Tag::events) || std::ssize(record.raw) < RecordHeader::size)
            continue;
        const RecordView view(record);
        if (view.seqClass() != sequenceClass) continue;
        const int64_t n = view.sequenceNumber();
        if (record.tag == Tag::sequence) {
            if (found.sequence.emplace(n, record.raw).second) found.order.push_back(n);
        } else {
            found.events.emplace(n, record.raw);
        }
    }
    return found;
}

struct Entry {
    int64_t object;
    int64_t child;
};

// A folder's entries that place a child, in their order; none when the folder places an audio region, which no
// automation folder does.
std::optional<std::vector<Entry>> folderEntries(ByteView events) {
    const ByteReader folder{RecordView(events).payload()};
    std::vector<Entry> entries;
    for (int64_t at = 0; folder.has(at, PlacementEvent::size); at += PlacementEvent::size) {
        if (folder.at(PlacementEvent::mark + at) != PlacementEvent::placementMark) continue;
        const uint8_t status = folder.at(PlacementEvent::status + at);
        if (status == PlacementEvent::audioRegion) return std::nullopt;
        const uint32_t child = folder.at(PlacementEvent::childRef + at);
        if (status != PlacementEvent::midiRegion || child == PlacementEvent::noChild) continue;
        entries.push_back({folder.at(PlacementEvent::objectRef + at), child >> 2});
    }
    return entries;
}

// Whether the events are automation alone: up to the end event, no note and no region. Words that continue an event
// (a curve word, a note's second half) are passed over.
bool holdsOnlyAutomation(ByteView events) {
    const ByteReader payload(RecordView(events).payload());
    for (int64_t at = 0; payload.has(at, AutomationEvent::size); at += AutomationEvent::size) {
        const uint8_t status = payload.at(AutomationEvent::status + at);
        if (status == EndEvent::status && payload.at(EndEvent::position + at) == EndEvent::endMark) break;
        if ((payload.at(CurveWord::mark + at) & 0x80) != 0) continue;
        if ((status & 0xF0) == 0x90 || (status & 0xFB) == PlacementEvent::midiRegion) return false;
    }
    return true;
}

class FolderTest {
public:
    explicit FolderTest(const std::vector<LRecord>& records) : found_(sequencesOf(records)) {
        for (const Placement& placement : findPlacements(records))
            if (placement.child) placed_.insert(*placement.child);
    }

    const Sequences& sequences() const { return found_; }

    // The entries of the root folder that sequence `n` is, whose children all exist; none when it is no such folder.
    std::optional<std::vector<Entry>> rootEntries(int64_t n) const {
        const auto events = found_.events.find(n);
        if (placed_.contains(n) || events == found_.events.end()) return std::nullopt;
        auto entries = folderEntries(events->second);
        if (!entries || entries->empty()) return std::nullopt;
        std::erase_if(*entries, [&](const Entry& entry) { return !holder(entry.child); });
        const bool holdersOnly = std::ranges::all_of(
            *entries, [&](const Entry& entry) { return holdsOnlyAutomation(found_.events.at(entry.child)); });
        if (entries->empty() || !holdersOnly) return std::nullopt;
        const std::string name = SequenceView(found_.sequence.at(n)).name();
        if (contains(automationRootNames, name)) return entries;
        return oneObjectEach(*entries) && namedAfter(name, *entries) ? entries : std::nullopt;
    }

private:
    bool holder(int64_t child) const { return found_.sequence.contains(child) && found_.events.contains(child); }

    static bool oneObjectEach(const std::vector<Entry>& entries) {
        std::set<int64_t> objects;
        return std::ranges::all_of(entries, [&](const Entry& entry) { return objects.insert(entry.object).second; });
    }

    // Logic names each holder after its folder, behind the "*" that marks the sequences it makes for itself.
    bool namedAfter(const std::string& folder, const std::vector<Entry>& entries) const {
        return std::ranges::all_of(entries, [&](const Entry& entry) {
            return SequenceView(found_.sequence.at(entry.child)).name() == "*" + folder;
        });
    }

    const Sequences found_;
    std::set<int64_t> placed_;
};

}  // namespace

AutomationFolders automationFolders(const std::vector<LRecord>& records) {
    const FolderTest test(records);
    AutomationFolders folders;
    for (const int64_t n : test.sequences().order) {
        const auto entries = test.rootEntries(n);
        if (!entries) continue;
        folders.roots.insert(n);
        for (const Entry& entry : *entries) {
            folders.holders.insert(entry.child);
            folders.holderByObject.emplace(entry.object, test.sequences().events.at(entry.child));
        }
    }
    return folders;
}

}  // namespace trell::LogicRead

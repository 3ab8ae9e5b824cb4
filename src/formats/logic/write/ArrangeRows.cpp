/*
 * Gives each new track its arrange row and its track-list row, and keeps in step what depends on
 * them: order numbers, the selection, the container's height and the drummer states. NewRows
 * gathers the present rows once; each add copies one of them, changes what is the track's own and
 * queues the copy beside a present row. The finishing step counts and ranks the rows it finds in
 * the project's record list, so the queued rows must be in that list by then. The free functions
 * find the arrange's container and events, and serve other writers too.
 */
#include "formats/logic/write/ArrangeRows.h"

#include <fmt/format.h>

#include <ranges>

#include "formats/logic/write/StripSlots.h"
#include "formats/logic/write/SynthRecords.h"

namespace trell::Logic::LogicSynth {
namespace {

// Both kinds of row have the same tag and size; only the header reference tells an arrange row
// from a track-list row.
constexpr uint32_t arrangeRef = Row::mainArrange, trackListRef = Row::trackList;
constexpr int64_t rowSize = Row::writtenSize;
constexpr uint8_t selectedFlag = Row::selectedRow;
// Ends with the opening brace, so the place right after a match is where the first entry belongs.
constexpr std::string_view drummerStatesMark = "drummerModelTrackStates\":{";
constexpr std::string_view defaultDrummerState =
    R"({"keepDrumKitWhenChangingDrummer":false,"selectedCharacterIdentifier":"Acoustic Drummer - Pop Rock",)"
    R"("isUsingProducerKit":false,"stateVersion":3,"keepSettingsWhenChangingDrummer":false,)"
    R"("selectedPersistentCharacterTypeIdentifier":"Type_AcousticDrummerV2",)"
    R"("parametersWhereChangedAfterCharacterRecall":false})";

// A row's order: two bytes, as real rows hold it.
Bytes rowBlockFor(int64_t order) {
    // The low byte comes first: order 300 gives FF FF 2C 01 00 00 02 00. Higher bits are dropped,
    // so callers have to keep the order within 16 bits.
    return {0xFF, 0xFF, static_cast<uint8_t>(order & 0xFF), static_cast<uint8_t>((order >> 8) & 0xFF), 0, 0, 2, 0};
}

bool isTrackListRow(const LXRecord& record) {
    return is(record, Tag::row) && size(record) == rowSize && headerRef(record) == trackListRef;
}
// The upper 16 bits of this word are the track's object number; a track-list row holds that number
// by itself, without the shift.
uint32_t objectWord(const LXRecord& row) { return lxGet32(row.raw, Row::objectWord.offset); }
uint16_t rank(const LXRecord& row) { return lxGet16(row.raw, Row::rowRank.offset); }

// The row a new row copies: the preferred template row, else the first.
std::shared_ptr<LXRecord> templateRowOf(const Records& rows) {
    for (const auto& row : rows)
        if (objectWord(*row) == Row::templateRow) return row;
    // Needs at least one row, as anchorRowOf does; addArrangeRow returns before calling either
    // when there is none.
    return rows.front();
}

// The row a new row goes before: the row that is not a track, else the one of highest order (the first of equals).
std::shared_ptr<LXRecord> anchorRowOf(const Records& rows) {
    for (const auto& row : rows)
        if (objectWord(*row) == Row::notATrack) return row;
    std::shared_ptr<LXRecord> anchor = rows.front();
    for (const auto& row : rows)
        if (rank(*row) > rank(*anchor)) anchor = row;
    return anchor;
}

std::vector<size_t> trackListPositions(const LogicProjectData& data) {
    std::vector<size_t> positions;
    for (size_t i = 0; i < data.records.size(); ++i)
        if (isTrackListRow(*data.records[i])) positions.push_back(i);
    return positions;
}

uint32_t rowObjectNumber(const LXRecord& row) { return lxGet32(row.raw, Row::objectNumber.offset); }

}  // namespace

std::vector<uint32_t> trackRowWords(const LogicProjectData& data) {
    std::vector<uint32_t> words;
    // The row that is not a track is passed over, so the word of track n is at index n - 1, and
    // the size of the list is the track count.
    for (const auto& record : data.records)
        if (isArrangeRow(*record) && objectWord(*record) != Row::notATrack) words.push_back(objectWord(*record));
    return words;
}

// The rows are held by shared pointer, so they stay the same records when the project's list grows
// around them.
NewRows::NewRows(LogicProjectData& data, PendingInserts& pending) : data_(data), pending_(pending) {
    for (const auto& record : data.records) {
        if (isArrangeRow(*record)) arrange_.push_back(record);
        if (isTrackListRow(*record)) trackList_.push_back(record);
    }
    for (const auto& row : trackList_) {
        const uint32_t object = rowObjectNumber(*row);
        // The two references are object words, so they are shifted down to object numbers before
        // comparing. The first row in that range marks where a track goes that has no row of its
        // kind yet.
        if (object >= (Object::previewRef >> 16) && object <= (Object::masterRef >> 16)) {
            logicsOwn_ = row;
            break;
        }
    }
}

// The slot is the track's order, from 0. sameKind is asked about the object numbers of present
// track-list rows, to find the neighbour of the new one.
void NewRows::add(int64_t slot, uint32_t word, const Bytes& id, const std::function<bool(uint32_t)>& sameKind) {
    addArrangeRow(slot, word, id);
    addTrackListRow(word >> 16, sameKind);
}

// The new row takes the order slot, and the anchor it goes before moves on to slot + 1: adding
// slot 5 leaves the anchor at 6. Since the anchor's order has to fit as well, 65534 is the last
// slot accepted.
void NewRows::addArrangeRow(int64_t slot, uint32_t word, const Bytes& id) {
    // A row's order is two bytes: past them, rows would wrap onto others and regions land on the wrong track.
    if (slot + 1 > 0xFFFF) {
        throw ConversionError(
            fmt::format("Logic writer: {} tracks are more than the {} arrange rows written here", slot + 1, 0xFFFF),
            "LogicWriterSynth-330");
    }
    // With no row to copy nothing is added, and selected_ stays null, so finish leaves the
    // container's height alone.
    if (arrange_.empty()) return;
    // Only the newest row is selected: the first new row clears the seed's rows, each later one the row before it.
    const auto unselect = [](LXRecord& row) {
        if (objectWord(row) != Row::notATrack && row.raw[Row::rowFlags.offset] == selectedFlag)
            row.raw[Row::rowFlags.offset] = 0;
    };
    if (!selected_) {
        for (const auto& row : arrange_) unselect(*row);
    } else {
        unselect(*selected_);
    }
    const std::shared_ptr<LXRecord> anchor = anchorRowOf(arrange_);
    // A copy, since the template serves later rows too. Whatever is not overwritten below stays as
    // the template has it.
    Bytes bytes = templateRowOf(arrange_)->raw;
    lxPut32(bytes, Row::objectWord.offset, word);
    const Bytes block = rowBlockFor(slot);
    std::ranges::copy(block, bytes.begin() + Row::rowBlock);
    std::ranges::copy(id, bytes.begin() + Row::rowUuid);
    bytes[Row::rowFlags.offset] = selectedFlag;
    const Bytes next = rowBlockFor(slot + 1);
    std::ranges::copy(next, anchor->raw.begin() + Row::rowBlock);
    selected_ = newRecord(Tag::row, std::move(bytes));
    pending_.before(anchor.get(), selected_);
    // The anchor is the row that is not a track wherever a project has one; else the row of the highest order.
    if (objectWord(*anchor) != Row::notATrack) arrange_.push_back(selected_);
}

// The list in trackList_ is kept in the same order as the records will have, so that the next
// track of this kind finds this row as its neighbour.
void NewRows::addTrackListRow(uint32_t number, const std::function<bool(uint32_t)>& sameKind) {
    if (trackList_.empty()) return;
    // The new row follows the last of its kind, looked for from the end, where it nearly always is.
    auto after = std::find_if(trackList_.rbegin(), trackList_.rend(),
                              [&](const std::shared_ptr<LXRecord>& row) { return sameKind(rowObjectNumber(*row)); });
    Bytes bytes = trackList_.front()->raw;
    lxPut32(bytes, Row::objectNumber.offset, number);
    const Bytes id = LogicExtras::uuidBytes();
    std::ranges::copy(id, bytes.begin() + Row::rowUuid);
    // The copied row may have been a selected one, so its flags are cleared.
    bytes[Row::rowFlags.offset] = 0;
    const auto row = newRecord(Tag::row, std::move(bytes));
    if (after != trackList_.rend()) {
        pending_.after(after->get(), row);
        // base() of a reverse iterator is the place just past the row found, so the new row lands
        // right behind it.
        trackList_.insert(after.base(), row);
    } else if (logicsOwn_) {
        pending_.before(logicsOwn_.get(), row);
        trackList_.insert(std::ranges::find(trackList_, logicsOwn_), row);
    } else {
        pending_.after(trackList_.back().get(), row);
        trackList_.push_back(row);
    }
    ++added_;
}

void NewRows::addDrummerState(const Bytes& id) { drummerStates_.push_back(id); }

// Ranks are rewritten only if a track-list row was added, and the height only if an arrange row
// was; drummer states are written in either case.
void NewRows::finish() {
    if (added_ > 0) rankTrackList(data_);
    addDrummerStates(data_.records, drummerStates_);
    if (selected_) arrangeHeight(data_.records, arrangeTrackCount(data_));
}

void rankTrackList(LogicProjectData& data) {
    int64_t next = 0;
    for (const size_t row : trackListPositions(data)) {
        // Until this runs, the new rows all carry the order copied from the first track-list row.
        const Bytes block = rowBlockFor(next++);
        std::ranges::copy(block, data.records[row]->raw.begin() + Row::rowBlock);
    }
}

// Each new state goes first, so the newest stands at the front, a comma after each where another follows.
void addDrummerStates(Records& records, const std::vector<Bytes>& ids) {
    if (ids.empty()) return;
    for (const auto& record : records) {
        if (!is(*record, Tag::drummer) || headerRef(*record) != 0) continue;
        const auto found = lxFind(record->raw, asBytes(drummerStatesMark));
        // Only the first drummer record with reference 0 is considered; if it lacks the mark, no
        // state is written.
        if (!found) return;
        Bytes& raw = record->raw;
        const int64_t at = *found + std::ssize(drummerStatesMark);
        const bool more = at < std::ssize(raw) && raw[size_t(at)] != '}';
        std::string entries;
        // Ids A and B, added before a present entry C, come out as B, A, C. The closing comma is
        // left off when the brace ends the list right there.
        for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
            if (!entries.empty()) entries += ',';
            entries += "\"" + uuidStr(*id) + "\":" + std::string(defaultDrummerState);
        }
        if (more) entries += ',';
        const Bytes entry = latin1Replace(entries);
        raw.insert(raw.begin() + at, entry.begin(), entry.end());
        // The record holds the length of its text twice, and both have to grow by the inserted
        // bytes along with the payload length.
        lxPut32(raw, Drummer::stateLengthA.offset, lxGet32(raw, Drummer::stateLengthA.offset) + int64_t(entry.size()));
        lxPut32(raw, Drummer::stateLengthB.offset, lxGet32(raw, Drummer::stateLengthB.offset) + int64_t(entry.size()));
        setPayloadLength(raw);
        return;
    }
}

bool isArrangeRow(const LXRecord& record) {
    return is(record, Tag::row) && size(record) == rowSize && headerRef(record) == arrangeRef;
}

// Several sequences can carry the arrange's reference. The first whose height is a multiple of 60
// other than 0 is taken, as arrangeHeight writes such heights; failing that, the first with the
// reference, or null.
std::shared_ptr<LXRecord> arrangeContainer(const Records& records) {
    std::shared_ptr<LXRecord> first;
    for (const auto& record : records) {
        if (!is(*record, Tag::sequence) || headerRef(*record) != arrangeRef) continue;
        if (!first) first = record;
        // The height lies behind the name, so its place moves with the name's padded length.
        const int64_t p = paddedLength(lxGet16(record->raw, Sequence::nameLength.offset));
        if (size(*record) >= 66 + p) {
            const uint16_t height = lxGet16(record->raw, Sequence::containerHeight.offset + p);
            if (height != 0 && height % 60 == 0) return record;
        }
    }
    return first;
}

std::shared_ptr<LXRecord> arrangeEvents(const Records& records) {
    const auto container = arrangeContainer(records);
    if (!container) return nullptr;
    const auto found = std::find_if(std::ranges::find(records, container), records.end(), [](const auto& record) {
        return is(*record, Tag::events) && headerRef(*record) == arrangeRef;
    });
    return found == records.end() ? nullptr : *found;
}

int64_t arrangeTrackCount(const LogicProjectData& data) { return std::ssize(trackRowWords(data)); }

void arrangeHeight(const Records& records, int64_t rows) {
    const auto container = arrangeContainer(records);
    if (!container) return;
    const int64_t p = paddedLength(lxGet16(container->raw, Sequence::nameLength.offset));
    if (size(*container) < 66 + p) return;
    // Each row counts 60, and there is room for one more: 3 tracks give 240.
    lxPut16(container->raw, Sequence::containerHeight.offset + p, ((rows + 1) * 60) & 0xFFFF);
}

void nameArrange(const Records& records, std::string_view name) {
    // A name of another length can move the height field, which is why arrangeHeight works out the
    // shift anew.
    if (const auto container = arrangeContainer(records))
        container->raw = withName(container->raw, Sequence::name, name);
}

// Needs 16 bytes. The bytes 00 to 0F give 00010203-0405-0607-0809-0A0B0C0D0E0F.
std::string uuidStr(ByteView bytes) {
    std::string hex;
    for (size_t i = 0; i < 16; ++i) hex += fmt::format("{:02X}", bytes[i]);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}

}  // namespace trell::Logic::LogicSynth

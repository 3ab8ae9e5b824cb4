// What the strip pool, the arrange rows, the channel objects and track synthesis share among themselves: record tests
// and lookups, and the steps on strips and rows that each new track takes. Only those four files include it.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "base/ConversionError.h"
#include "formats/logic/format/ProjectData.h"
#include "formats/logic/format/Records.h"
#include "formats/logic/write/ArrangeRows.h"
#include "formats/logic/write/Infra.h"
#include "formats/logic/write/PendingInserts.h"
#include "formats/logic/write/RecordBytes.h"

namespace trell::Logic::LogicSynth {

inline constexpr int64_t freeStripSize = 205;
inline constexpr uint8_t instrumentMark0 = 0x29, instrumentMark1 = 0xF5;

inline int64_t size(const LXRecord& record) { return std::ssize(record.raw); }
inline bool is(const LXRecord& record, std::string_view tag) { return record.tag == tag; }

inline std::shared_ptr<LXRecord> newRecord(std::string_view tag, Bytes bytes) {
    return std::make_shared<LXRecord>(LXRecord{std::string(tag), std::move(bytes)});
}

inline bool isZero16(ByteView bytes) {
    return bytes.size() == 16 && std::ranges::all_of(bytes, [](uint8_t b) { return b == 0; });
}
inline ByteView stripUuid(const LXRecord& strip) {
    return ByteView(strip.raw).subspan(ChannelStrip::stripUuid, ChannelStrip::uuidSize);
}
inline bool hasInstrumentMark(const Bytes& strip) {
    return std::ssize(strip) > ChannelStrip::instrumentMark + 1 &&
           strip[ChannelStrip::instrumentMark] == instrumentMark0 &&
           strip[ChannelStrip::instrumentMark + 1] == instrumentMark1;
}
inline bool isListed(const LXRecord& record) { return headerRef(record) == ChannelStrip::mainList; }

// The object's name as it is stored, padded to an even length.
inline int64_t paddedNameLength(const Bytes& object) {
    return paddedLength(lxGet16(object, Object::nameLength.offset));
}

inline LXRecord& songOf(LogicProjectData& data) {
    for (const auto& record : data.records)
        if (is(*record, Tag::song)) return *record;
    throw ConversionError("no gnoS record", "LogicWriterSynth-82");
}

// The position of that very record, not of one with the same bytes.
inline std::optional<size_t> indexOf(const Records& records, const LXRecord* record) {
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].get() == record) return i;
    return std::nullopt;
}

// A strip that no object uses yet: its identifier is blank.
inline bool isFreeStrip(const LXRecord& record) {
    return is(record, Tag::strip) && size(record) >= freeStripSize && isZero16(stripUuid(record));
}

// Strips for a new track (StripPool.cpp).
void stamp(LXRecord& strip, const Bytes& id);
// A listed record's strip key set to `key`; anything else unchanged.
Bytes rekey(Bytes bytes, std::optional<uint16_t> key);
// The first 221-byte strip becomes the 241-byte template, keeping its key, number and name.
void growStrip241(LogicProjectData& data, const Bytes& strip241);
void insertSlotsAndTrio(LogicProjectData& data, const std::vector<Bytes>& ucua, const std::vector<TaggedBlob>& trio);

// Rows of a new track (ArrangeRows.cpp).
// The rows of tracks added one after another, held apart until all are added. Each new arrange row goes before the
// arrange's closing row and is the one selected. Each new track-list row, as every track of a real project has, is a
// copy of the first with an identifier of its own, after the last row whose object is of the same kind (else before
// the rows of Logic's own objects); a project without track-list rows gets none. `finish`, once the held records are
// placed, ranks the track list 0 ... N-1 in file order as real projects rank it, sets the arrange's height and adds
// the drummer's states.
class NewRows {
public:
    NewRows(LogicProjectData& data, PendingInserts& pending);
    // `sameKind` tells whether the object of a track-list row, by its number, is of the new track's kind.
    void add(int64_t slot, uint32_t word, const Bytes& id, const std::function<bool(uint32_t)>& sameKind);
    void addDrummerState(const Bytes& id);
    void finish();

private:
    void addArrangeRow(int64_t slot, uint32_t word, const Bytes& id);
    void addTrackListRow(uint32_t number, const std::function<bool(uint32_t)>& sameKind);

    LogicProjectData& data_;
    PendingInserts& pending_;
    Records arrange_, trackList_;  // in record order, the new ones among them
    std::shared_ptr<LXRecord> logicsOwn_, selected_;
    std::vector<Bytes> drummerStates_;
    int64_t added_ = 0;
};
void addDrummerStates(Records& records, const std::vector<Bytes>& ids);

}  // namespace trell::Logic::LogicSynth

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

inline std::shared_ptr<LXRecord> objectAt(const LogicProjectData& data, uint32_t wanted) {
    for (const auto& record : data.records)
        if (is(*record, Tag::object) && headerRef(*record) == wanted) return record;
    return nullptr;
}

// The position of that very record, not of one with the same bytes.
inline std::optional<size_t> indexOf(const Records& records, const LXRecord* record) {
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].get() == record) return i;
    return std::nullopt;
}

// Strips for a new track (StripPool.cpp).
std::shared_ptr<LXRecord> freeInstStrip(const LogicProjectData& data);
// The free audio strip reserved for the slot, else an unreserved one, else any free audio strip.
std::shared_ptr<LXRecord> nextStrip(const Records& records, int64_t slot);
void stamp(LXRecord& strip, const Bytes& id);
// A listed record's strip key set to `key`; anything else unchanged.
Bytes rekey(Bytes bytes, std::optional<uint16_t> key);
// The first 221-byte strip becomes the 241-byte template, keeping its key, number and name.
void growStrip241(LogicProjectData& data, const Bytes& strip241);
void insertSlotsAndTrio(LogicProjectData& data, const std::vector<Bytes>& ucua, const std::vector<TaggedBlob>& trio);

// Rows of a new track (ArrangeRows.cpp).
// The row words of the arrange rows that are tracks, in record order.
std::vector<uint32_t> trackRowWords(const LogicProjectData& data);
void addArrangeRow(LogicProjectData& data, int64_t slot, uint32_t word, const Bytes& id);
// The object's track-list row, as every track of a real project has: a copy of the first, with an identifier of its
// own, after the last row whose object is of the same kind (else before the rows of Logic's own objects). The rows are
// then ranked 0 ... N-1 in file order, as real projects rank them. A project without track-list rows gets none.
void addTrackListRow(LogicProjectData& data, uint32_t number, const std::function<bool(uint32_t)>& sameKind);
void addDrummerState(Records& records, const Bytes& id);

}  // namespace trell::Logic::LogicSynth

#include "formats/logic/write/TrackSynth.h"

#include <fmt/format.h>

#include "base/ByteWriter.h"
#include "base/ConversionError.h"
#include "formats/logic/format/Records.h"
#include "formats/logic/write/RecordBytes.h"

namespace trell::Logic {

Bytes LogicIdGen::identifier() {
    Bytes id = random_.bytes(4);
    id.insert(id.end(), {0x00, 0x80, 0x00, 0x00});
    const Bytes rest = random_.bytes(8);
    id.insert(id.end(), rest.begin(), rest.end());
    return id;
}

namespace LogicSynth {
namespace {

constexpr uint32_t arrangeRef = Row::mainArrange, trackListRef = Row::trackList;
constexpr int64_t rowSize = Row::writtenSize;
constexpr int64_t freeStripSize = 205, poolStripSize = 205;
constexpr int64_t registryKey = 7700, firstRegistry = 7712;
constexpr uint8_t instrumentMark0 = 0x29, instrumentMark1 = 0xF5;
constexpr uint8_t selectedFlag = Row::selectedRow;
constexpr int64_t layoutStep = 66;
const std::array<uint32_t, 3> instBusChans{0x4C0000, 0x500000, 0x540000};
constexpr std::string_view mnegDictMark = "drummerModelTrackStates\":{";
constexpr std::string_view defaultDrummerState =
    R"({"keepDrumKitWhenChangingDrummer":false,"selectedCharacterIdentifier":"Acoustic Drummer - Pop Rock",)"
    R"("isUsingProducerKit":false,"stateVersion":3,"keepSettingsWhenChangingDrummer":false,)"
    R"("selectedPersistentCharacterTypeIdentifier":"Type_AcousticDrummerV2",)"
    R"("parametersWhereChangedAfterCharacterRecall":false})";

uint32_t ref(const LXRecord& record) { return lxGet32(record.raw, RecordHeader::headerRef.offset); }
int64_t size(const LXRecord& record) { return std::ssize(record.raw); }
bool is(const LXRecord& record, std::string_view tag) { return record.tag == tag; }

std::shared_ptr<LXRecord> make(std::string_view tag, Bytes bytes) {
    return std::make_shared<LXRecord>(LXRecord{std::string(tag), std::move(bytes)});
}

bool isZero16(ByteView bytes) {
    return bytes.size() == 16 && std::ranges::all_of(bytes, [](uint8_t b) { return b == 0; });
}
ByteView stripUuid(const LXRecord& strip) {
    return ByteView(strip.raw).subspan(ChannelStrip::stripUuid, ChannelStrip::uuidSize);
}
bool hasInstrumentMark(const Bytes& strip) {
    return std::ssize(strip) > ChannelStrip::instrumentMark + 1 &&
           strip[ChannelStrip::instrumentMark] == instrumentMark0 &&
           strip[ChannelStrip::instrumentMark + 1] == instrumentMark1;
}
bool isFreeStrip(const LXRecord& record) {
    return is(record, Tag::strip) && size(record) >= freeStripSize && isZero16(stripUuid(record));
}
bool isListed(const LXRecord& record) { return ref(record) == ChannelStrip::mainList; }

int64_t padded(const Bytes& object) { return paddedLength(lxGet16(object, Object::nameLength.offset)); }

LXRecord& songOf(LogicProjectData& data) {
    for (const auto& record : data.records)
        if (is(*record, Tag::song)) return *record;
    throw ConversionError("no gnoS record", "LogicWriterSynth-82");
}

std::shared_ptr<LXRecord> objectAt(const LogicProjectData& data, uint32_t headerRef) {
    for (const auto& record : data.records)
        if (is(*record, Tag::object) && ref(*record) == headerRef) return record;
    return nullptr;
}

std::optional<size_t> indexOf(const Records& records, const LXRecord* record) {
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].get() == record) return i;
    return std::nullopt;
}

void insertAfter(Records& records, const LXRecord* anchor, std::shared_ptr<LXRecord> record) {
    const auto at = indexOf(records, anchor);
    records.insert(records.begin() + static_cast<int64_t>(at ? *at + 1 : records.size()), std::move(record));
}

// A registry's longest run of at least six entries, found by scanning the Song record.
std::optional<std::pair<int64_t, int64_t>> registryScan(const Bytes& song, int64_t stride, int64_t tagOffset,
                                                        uint32_t tag) {
    std::optional<std::pair<int64_t, int64_t>> best;
    const int64_t length = std::ssize(song);
    for (int64_t i = 0; i + stride <= length;) {
        if (i + tagOffset + 4 <= length && lxGet32(song, i + tagOffset) == tag) {
            int64_t run = 0;
            while (i + (run + 1) * stride <= length && lxGet32(song, i + run * stride + tagOffset) == tag) ++run;
            if (run >= 6 && (!best || run > best->second)) best = {{i, run}};
            i += std::max<int64_t>(run, 1) * stride;
        } else {
            i += 4;
        }
    }
    return best;
}

struct Registry {
    int64_t stride, tagOffset, valueOffset;
    uint32_t tag;
};
constexpr std::array<Registry, 4> registries{{{24, 0, 4, 20}, {24, 0, 4, 23}, {16, 8, 12, 20}, {16, 8, 12, 23}}};

void stripName(Bytes& strip, std::string_view prefix, int64_t number) {
    std::string name = fmt::format("{} {}", prefix, number + 1).substr(0, ChannelStrip::stripNameWidth);
    name.resize(ChannelStrip::stripNameWidth, '\0');
    std::copy(name.begin(), name.end(), strip.begin() + ChannelStrip::stripName);
}

std::shared_ptr<LXRecord> freeInstStrip(const LogicProjectData& data) {
    for (const auto& record : data.records)
        if (isFreeStrip(*record) && hasInstrumentMark(record->raw)) return record;
    throw ConversionError("no free instrument strip (template exhausted)", "LogicWriterSynth-480");
}

std::shared_ptr<LXRecord> nextStrip(const Records& records, int64_t slot) {
    std::vector<std::shared_ptr<LXRecord>> free;
    for (const auto& record : records)
        if (isFreeStrip(*record) && !hasInstrumentMark(record->raw)) free.push_back(record);
    for (const auto& strip : free)
        if (strip->raw[ChannelStrip::slotNumber.offset] == slot) return strip;
    for (const auto& strip : free)
        if (strip->raw[ChannelStrip::slotNumber.offset] == 0xFF) return strip;
    return free.empty() ? nullptr : free.front();
}

void stamp(LXRecord& strip, const Bytes& id) {
    strip.raw[ChannelStrip::stampFlagA.offset] = 1;
    strip.raw[ChannelStrip::stampFlagB.offset] = 1;
    strip.raw[ChannelStrip::slotNumber.offset] = 0;
    std::ranges::copy(id, strip.raw.begin() + ChannelStrip::stripUuid);
}

Bytes rekey(Bytes bytes, std::optional<uint16_t> key) {
    if (key && std::ssize(bytes) >= 16 && lxGet32(bytes, RecordHeader::headerRef.offset) == ChannelStrip::mainList) {
        lxPut16(bytes, ChannelStrip::stripKey.offset, *key);
    }
    return bytes;
}

std::optional<uint16_t> infraStripKey(const Records& records) {
    for (const auto& record : records) {
        if (is(*record, Tag::strip) && isListed(*record) && (size(*record) == 221 || size(*record) == 241)) {
            return lxGet16(record->raw, ChannelStrip::stripKey.offset);
        }
    }
    return std::nullopt;
}

void growStrip241(LogicProjectData& data, const Bytes& strip241) {
    if (std::ssize(strip241) < ChannelStrip::stripName + ChannelStrip::stripNameWidth) return;
    for (auto& record : data.records) {
        if (!is(*record, Tag::strip) || size(*record) != 221) continue;
        Bytes bytes = rekey(strip241, lxGet16(record->raw, ChannelStrip::stripKey.offset));
        std::copy_n(record->raw.begin() + ChannelStrip::stripNumber.offset, 2,
                    bytes.begin() + ChannelStrip::stripNumber.offset);
        std::copy_n(record->raw.begin() + ChannelStrip::stripName, ChannelStrip::stripNameWidth,
                    bytes.begin() + ChannelStrip::stripName);
        record = make(Tag::strip, std::move(bytes));
        return;
    }
}

void insertUcuaAndTrio(LogicProjectData& data, const std::vector<Bytes>& ucua, const std::vector<TaggedBlob>& trio) {
    const LXRecord* lastSlot = nullptr;
    for (const auto& record : data.records)
        if (is(*record, Tag::slot)) lastSlot = record.get();
    if (!lastSlot) throw ConversionError("no UCuA record", "LogicWriterSynth-490");
    const auto key = infraStripKey(data.records);
    size_t at = *indexOf(data.records, lastSlot) + 1;
    for (const Bytes& blob : ucua) {
        data.records.insert(data.records.begin() + static_cast<int64_t>(at++), make(Tag::slot, rekey(blob, key)));
    }
    std::optional<size_t> drummer;
    for (size_t i = 0; i < data.records.size(); ++i)
        if (is(*data.records[i], Tag::drummer)) drummer = i;
    if (!drummer) throw ConversionError("no MneG record", "LogicWriterSynth-493");
    Records entries;
    for (const auto& [tag, bytes] : trio) entries.push_back(make(tag, bytes));
    data.records.insert(data.records.begin() + static_cast<int64_t>(*drummer), entries.begin(), entries.end());
}

// Rows.

Bytes kartBlk(int64_t order) { return {0xFF, 0xFF, static_cast<uint8_t>(order & 0xFF), 0, 0, 0, 2, 0}; }

bool isTrackListRow(const LXRecord& record) {
    return is(record, Tag::row) && size(record) == rowSize && ref(record) == trackListRef;
}
uint32_t objectWord(const LXRecord& row) { return lxGet32(row.raw, Row::objectWord.offset); }
uint8_t& rank(LXRecord& row) { return row.raw[Row::rowRank.offset]; }

void addKart(LogicProjectData& data, int64_t slot, uint32_t word, const Bytes& id) {
    // A row's order is one byte: past it, rows would wrap onto others and regions land on the wrong track.
    if (slot + 1 > 255) {
        throw ConversionError(
            fmt::format("Logic writer: {} tracks are more than the 255 arrange rows written here", slot + 1),
            "LogicWriterSynth-330");
    }
    std::vector<std::shared_ptr<LXRecord>> rows;
    for (const auto& record : data.records)
        if (isArrangeRow(*record)) rows.push_back(record);
    if (rows.empty()) return;
    std::shared_ptr<LXRecord> templateRow = rows.front(), anchor;
    for (const auto& row : rows)
        if (objectWord(*row) == Row::templateRow) {
            templateRow = row;
            break;
        }
    for (const auto& row : rows)
        if (objectWord(*row) == Row::notATrack) {
            anchor = row;
            break;
        }
    if (!anchor) {
        anchor = rows.front();
        for (const auto& row : rows)
            if (rank(*row) > rank(*anchor)) anchor = row;
    }
    for (const auto& row : rows)
        if (objectWord(*row) != Row::notATrack && row->raw[Row::rowFlags.offset] == selectedFlag) {
            row->raw[Row::rowFlags.offset] = 0;
        }
    Bytes bytes = templateRow->raw;
    lxPut32(bytes, Row::objectWord.offset, word);
    const Bytes block = kartBlk(slot);
    std::ranges::copy(block, bytes.begin() + Row::rowBlock);
    std::ranges::copy(id, bytes.begin() + Row::rowUuid);
    bytes[Row::rowFlags.offset] = selectedFlag;
    const Bytes next = kartBlk(slot + 1);
    std::ranges::copy(next, anchor->raw.begin() + Row::rowBlock);
    const size_t at = *indexOf(data.records, anchor.get());
    data.records.insert(data.records.begin() + static_cast<int64_t>(at), make(Tag::row, std::move(bytes)));
}

std::vector<size_t> trackListPositions(const LogicProjectData& data) {
    std::vector<size_t> positions;
    for (size_t i = 0; i < data.records.size(); ++i)
        if (isTrackListRow(*data.records[i])) positions.push_back(i);
    return positions;
}

void reorderByRank(LogicProjectData& data, const std::vector<size_t>& positions) {
    Records rows;
    for (size_t at : positions) rows.push_back(data.records[at]);
    rows = stableSorted(rows, [](const auto& a, const auto& b) { return rank(*a) < rank(*b); });
    for (size_t i = 0; i < positions.size(); ++i) data.records[positions[i]] = rows[i];
}

uint32_t rowObjectNumber(const LXRecord& row) { return lxGet32(row.raw, Row::objectNumber.offset); }

void relrankInstrument(LogicProjectData& data, uint32_t number) {
    const auto positions = trackListPositions(data);
    if (positions.size() < 4) return;
    Records list;
    for (size_t at : positions) list.push_back(data.records[at]);
    const Records sorted = stableSorted(list, [](const auto& a, const auto& b) { return rank(*a) > rank(*b); });
    const uint8_t fourth = rank(*sorted[3]);
    for (const auto& row : list) {
        if (rowObjectNumber(*row) == number) {
            rank(*row) = fourth;
        } else if (std::find(sorted.begin(), sorted.begin() + 3, row) == sorted.begin() + 3) {
            rank(*row) = static_cast<uint8_t>(rank(*row) - 1);
        }
    }
    reorderByRank(data, positions);
}

void relrankAudio(LogicProjectData& data, uint32_t number, const std::set<uint32_t>& audioChans) {
    const auto positions = trackListPositions(data);
    std::optional<uint8_t> highest;
    for (size_t at : positions) {
        const LXRecord& row = *data.records[at];
        if (std::ranges::any_of(audioChans, [&](uint32_t word) { return (word >> 16) == rowObjectNumber(row); })) {
            highest = std::max<uint8_t>(highest.value_or(0), row.raw[Row::rowRank.offset]);
        }
    }
    if (!highest) return;
    for (size_t at : positions) {
        LXRecord& row = *data.records[at];
        if (rowObjectNumber(row) == number) {
            rank(row) = *highest;
        } else if (rank(row) <= *highest) {
            rank(row) = static_cast<uint8_t>(rank(row) - 1);
        }
    }
    reorderByRank(data, positions);
}

void growMneg(Records& records, const Bytes& id) {
    for (const auto& record : records) {
        if (!is(*record, Tag::drummer) || ref(*record) != 0) continue;
        const auto found = lxFind(record->raw, asBytes(mnegDictMark));
        if (!found) return;
        const Bytes entry = latin1Replace("\"" + uuidStr(id) + "\":" + std::string(defaultDrummerState) + ",");
        Bytes& raw = record->raw;
        raw.insert(raw.begin() + *found + std::ssize(mnegDictMark), entry.begin(), entry.end());
        lxPut32(raw, Drummer::stateLengthA.offset, lxGet32(raw, Drummer::stateLengthA.offset) + int64_t(entry.size()));
        lxPut32(raw, Drummer::stateLengthB.offset, lxGet32(raw, Drummer::stateLengthB.offset) + int64_t(entry.size()));
        setPayloadLength(raw);
        return;
    }
}

// Objects and counters.

struct Counters {
    int64_t slot;
    uint32_t old, fresh;
};

Counters bumpCounters(LogicProjectData& data) {
    Bytes& song = songOf(data).raw;
    const int64_t slot = lxGet16(song, Song::nextSlot.offset);
    const uint32_t old = lxGet32(song, Song::lastObjectRef.offset);
    const uint32_t fresh = old + 0x40000;
    lxPut32(song, Song::lastObjectRef.offset, fresh);
    lxPut32(song, Song::slotWordA.offset, (slot + 1) * 0x10000);
    lxPut32(song, Song::slotWordB.offset, (slot + 1) * 0x10000 + 1);
    return {slot, old, fresh};
}

void setObjectUuid(Bytes& object, const Bytes& id) {
    const int64_t at = Object::objectUuid + padded(object);
    if (at + 16 > std::ssize(object)) object.resize(at + 16, 0), setPayloadLength(object);
    std::ranges::copy(id, object.begin() + at);
}

void linkChurnBus(LogicProjectData& data) {
    for (const uint32_t word : instBusChans)
        if (const auto object = objectAt(data, word)) {
            object->raw[Object::layoutOffset.offset] =
                static_cast<uint8_t>(object->raw[Object::layoutOffset.offset] + layoutStep);
        }
}

void linkChurnBand(LogicProjectData& data, uint32_t fresh, const std::set<uint32_t>& audioChans) {
    for (const auto& record : data.records) {
        if (!is(*record, Tag::object)) continue;
        const uint32_t word = ref(*record);
        if (word >= 0x480000 && word < fresh && !audioChans.contains(word)) {
            lxPut16(record->raw, Object::layoutOffset.offset,
                    (lxGet16(record->raw, Object::layoutOffset.offset) + layoutStep) & 0xFFFF);
        }
    }
}

// A copy of the source object as the new newest object.
Bytes cloneObject(const Bytes& source, uint32_t fresh, const Bytes& id) {
    Bytes object = source;
    lxPut32(object, RecordHeader::headerRef.offset, fresh);
    lxPut32(object, Object::objectNumber.offset, fresh >> 16);
    object[Object::layoutOffset.offset] = static_cast<uint8_t>(object[Object::layoutOffset.offset] + layoutStep);
    setObjectUuid(object, id);
    object[Object::lastObjectFlag.offset] = 1;
    return object;
}

void retireSource(LXRecord& source, bool instrument) {
    source.raw[Object::lastObjectFlag.offset] = 0;
    if (instrument)
        source.raw[Object::nameSetFlag.offset] = static_cast<uint8_t>(source.raw[Object::nameSetFlag.offset] + 2);
}

Bytes ivneChanToStrip(Bytes object, const Records& records, uint8_t kind, uint16_t number) {
    const uint16_t objectKind = lxGet16(object, Object::objectKind.offset);
    const int64_t at = Object::stripRef.offset + padded(object);
    if (std::ssize(object) <= 196 || (objectKind != ObjectKind::channel && objectKind != ObjectKind::otherChannel) ||
        at + 2 > std::ssize(object)) {
        return object;
    }
    for (const auto& record : records) {
        if (is(*record, Tag::strip) && isListed(*record) && size(*record) > 48 &&
            record->raw[ChannelStrip::stripKind.offset] == kind &&
            lxGet16(record->raw, ChannelStrip::stripNumber.offset) == number) {
            lxPut16(object, at, lxGet16(record->raw, ChannelStrip::stripKey.offset) + 1);
            break;
        }
    }
    return object;
}

void addRowsAndState(LogicProjectData& data, const Counters& counters, const Bytes& rowId, bool instrument,
                     const std::set<uint32_t>& audioChans, bool drummer) {
    addKart(data, counters.slot, counters.fresh, rowId);
    if (instrument) {
        relrankInstrument(data, counters.fresh >> 16);
        arrangeHeight(data.records, arrangeTrackCount(data));
        if (drummer) growMneg(data.records, rowId);
    } else {
        relrankAudio(data, counters.fresh >> 16, audioChans);
        growMneg(data.records, rowId);
        arrangeHeight(data.records, arrangeTrackCount(data));
    }
}

uint32_t activateInstrument(LogicProjectData& data, LogicIdGen& ids, bool drummer) {
    const Counters counters = bumpCounters(data);
    const Bytes objectId = ids.identifier(), rowId = ids.identifier();
    const auto source = objectAt(data, counters.old);
    if (!source || !isInstrumentIvne(data, *source)) {
        throw ConversionError("cur_max is not an instrument channel (add instruments in a block)",
                              "LogicWriterSynth-523");
    }
    auto object = make(Tag::object, cloneObject(source->raw, counters.fresh, objectId));
    retireSource(*source, true);
    insertAfter(data.records, source.get(), object);
    linkChurnBus(data);
    stamp(*freeInstStrip(data), objectId);
    addRowsAndState(data, counters, rowId, true, {}, drummer);
    return counters.fresh;
}

uint32_t heavyActivateInstrument(LogicProjectData& data, LogicIdGen& ids, const LogicInfra::Inst& templates) {
    const Counters counters = bumpCounters(data);
    const Bytes objectId = ids.identifier(), rowId = ids.identifier();
    Bytes bytes = ivneChanToStrip(templates.newIvne, data.records, StripKind::instrument, 1);
    setObjectUuid(bytes, objectId);
    const auto source = objectAt(data, counters.old);
    if (!source) throw ConversionError("no source ivnE at cur_max", "LogicWriterSynth-505");
    retireSource(*source, true);
    insertAfter(data.records, source.get(), make(Tag::object, std::move(bytes)));
    linkChurnBus(data);
    growStrip241(data, templates.strip241);
    stamp(*freeInstStrip(data), objectId);
    insertUcuaAndTrio(data, templates.ucuaV1, templates.trio);
    addRowsAndState(data, counters, rowId, true, {}, true);
    return counters.fresh;
}

uint32_t lightActivateAudio(LogicProjectData& data, LogicIdGen& ids, bool stereo) {
    const std::set<uint32_t> chans = mixerAudioChans(data);
    const Counters counters = bumpCounters(data);
    const Bytes objectId = ids.identifier(), rowId = ids.identifier();
    const auto source = objectAt(data, counters.old);
    if (!source || isInstrumentIvne(data, *source)) {
        throw ConversionError("cur_max is not an audio channel (add audio tracks in a block)", "LogicWriterSynth-603");
    }
    auto object = make(Tag::object, cloneObject(source->raw, counters.fresh, objectId));
    retireSource(*source, false);
    insertAfter(data.records, source.get(), object);
    linkChurnBand(data, counters.fresh, chans);
    if (const auto strip = nextStrip(data.records, counters.slot)) {
        stamp(*strip, objectId);
        strip->raw = setOcuaStereo(strip->raw, stereo);
    }
    addRowsAndState(data, counters, rowId, false, chans, false);
    return counters.fresh;
}

uint32_t heavyActivateAudio(LogicProjectData& data, LogicIdGen& ids, const LogicInfra::Audio& templates, bool stereo) {
    const std::set<uint32_t> chans = mixerAudioChans(data);
    const Counters counters = bumpCounters(data);
    const Bytes objectId = ids.identifier(), rowId = ids.identifier();
    Bytes bytes = templates.newIvne;
    lxPut32(bytes, RecordHeader::headerRef.offset, counters.fresh);
    lxPut32(bytes, Object::objectNumber.offset, counters.fresh >> 16);
    setObjectUuid(bytes, objectId);
    const auto source = objectAt(data, counters.old);
    if (!source) throw ConversionError("no source ivnE at cur_max", "LogicWriterSynth-584");
    retireSource(*source, false);
    insertAfter(data.records, source.get(), make(Tag::object, std::move(bytes)));
    linkChurnBand(data, counters.fresh, chans);
    if (const auto strip = nextStrip(data.records, counters.slot)) {
        stamp(*strip, objectId);
        strip->raw = setOcuaStereo(strip->raw, stereo);
    }
    growStrip241(data, templates.strip241);
    insertUcuaAndTrio(data, templates.ucua, templates.trio);
    addRowsAndState(data, counters, rowId, false, chans, false);
    return counters.fresh;
}

void nameObjects(LogicProjectData& data, const std::vector<uint32_t>& fresh, std::vector<uint32_t> all,
                 std::string_view prefix) {
    std::ranges::sort(all);
    for (const uint32_t word : fresh) {
        const auto found = std::ranges::find(all, word);
        const int64_t position = found == all.end() ? 0 : (found - all.begin()) + 1;
        if (const auto object = objectAt(data, word)) {
            object->raw = setIvneName(object->raw, fmt::format("{} {}", prefix, position));
        }
    }
}

std::vector<uint32_t> synthesizeInstrumentTracks(LogicProjectData& data, int64_t count,
                                                 const LogicInfra::Inst& templates, LogicIdGen& ids) {
    const int64_t existing = instrumentTrackCount(data);
    std::vector<uint32_t> fresh;
    for (int64_t i = 0; i < count; ++i) {
        fresh.push_back(i == 0 && existing <= 1 ? heavyActivateInstrument(data, ids, templates)
                                                : activateInstrument(data, ids, true));
    }
    const int64_t total = count + existing;
    if (total > 1) {
        const std::vector<Bytes>& list = total == 2 ? templates.ucuaV1 : templates.ucuaV2;
        size_t next = 0;
        for (auto& record : data.records) {
            if (next == list.size()) break;
            if (!is(*record, Tag::slot) || size(*record) < 289) continue;
            const std::optional<uint16_t> key =
                isListed(*record) ? std::optional<uint16_t>(lxGet16(record->raw, Slot::stripKey.offset)) : std::nullopt;
            record = make(Tag::slot, rekey(list[next++], key));
        }
    }
    std::vector<uint32_t> instruments;
    for (const auto& record : data.records)
        if (is(*record, Tag::object) && isInstrumentIvne(data, *record)) instruments.push_back(ref(*record));
    nameObjects(data, fresh, instruments, "Inst");
    return fresh;
}

// The row words of the arrange rows that are tracks, in record order.
std::vector<uint32_t> trackRowWords(const LogicProjectData& data) {
    std::vector<uint32_t> words;
    for (const auto& record : data.records)
        if (isArrangeRow(*record) && objectWord(*record) != Row::notATrack) words.push_back(objectWord(*record));
    return words;
}

void nameAudioChans(LogicProjectData& data, const std::vector<uint32_t>& fresh) {
    const std::vector<uint32_t> words = trackRowWords(data);
    std::vector<uint32_t> audio;
    for (const auto& record : data.records) {
        if (is(*record, Tag::object) && std::ranges::find(words, ref(*record)) != words.end() &&
            !isInstrumentIvne(data, *record)) {
            audio.push_back(ref(*record));
        }
    }
    nameObjects(data, fresh, audio, "Audio");
}

}  // namespace

std::vector<std::pair<int64_t, uint32_t>> gnosRows(const Bytes& song, int64_t start, int64_t stride, int64_t tagOffset,
                                                   int64_t valueOffset, uint32_t tag) {
    const auto read = [&](int64_t from) {
        std::vector<std::pair<int64_t, uint32_t>> rows;
        for (int64_t entry = from; entry + std::max(tagOffset, valueOffset) + 4 <= std::ssize(song) &&
                                   lxGet32(song, entry + tagOffset) == tag;
             entry += stride) {
            rows.emplace_back(entry, lxGet32(song, entry + valueOffset));
        }
        return rows;
    };
    auto rows = read(start);
    if (!rows.empty() || std::ssize(song) < stride) return rows;
    const auto run = registryScan(song, stride, tagOffset, tag);
    return run ? read(run->first) : rows;
}

namespace {

// One new entry of a registry, with the value `value`; of its random bytes the 4 are drawn before the 8.
Bytes registryEntry(const Registry& registry, uint32_t value, ByteView key, LogicIdGen& ids) {
    ByteWriter entry;
    if (registry.stride == 24) {
        entry.put<uint32_t>(registry.tag).put<uint32_t>(value);
        if (registry.tag == 20) return entry.putZeros(16).take();
        const Bytes four = ids.bytes(4);
        const Bytes eight = ids.bytes(8);
        return entry.putBytes(four).putBytes(key).putBytes(eight).take();
    }
    if (registry.tag == 20) {
        entry.putZeros(8);
    } else {
        Bytes four = ids.bytes(4);
        std::ranges::reverse(four);
        entry.putBytes(four).putBytes(Bytes{0x22, 0x5C, 0xF1, 0x01});
    }
    return entry.put<uint32_t>(registry.tag).put<uint32_t>(value).take();
}

}  // namespace

Bytes gnosGrowRegistries(const Bytes& song, int64_t extra, LogicIdGen& ids) {
    if (std::ssize(song) < registryKey + 4)
        throw ConversionError("gnoS record too short for its registries", "LogicWriterSynth-180");
    const Bytes key(song.begin() + registryKey, song.begin() + registryKey + 4);
    struct Note {
        int64_t start, count;
        Registry registry;
        uint32_t last;
    };
    std::vector<Note> notes;
    for (const Registry& registry : registries) {
        const auto run = std::ssize(song) < registry.stride
                             ? std::nullopt
                             : registryScan(song, registry.stride, registry.tagOffset, registry.tag);
        if (!run) {
            throw ConversionError(
                fmt::format("gnoS registry (stride 0x{:X} tag 0x{:X}) not found", registry.stride, registry.tag),
                "LogicWriterSynth-190");
        }
        const int64_t lastEntry = run->first + (run->second - 1) * registry.stride;
        notes.push_back({run->first, run->second, registry, lxGet32(song, lastEntry + registry.valueOffset)});
    }
    notes = stableSorted(notes, [](const Note& a, const Note& b) { return a.start > b.start; });
    Bytes out = song;
    for (const Note& note : notes) {
        Bytes entries;
        for (int64_t j = 1; j <= extra; ++j) {
            const Bytes entry = registryEntry(note.registry, note.last + static_cast<uint32_t>(4 * j), key, ids);
            entries.insert(entries.end(), entry.begin(), entry.end());
        }
        out.insert(out.begin() + note.start + note.count * note.registry.stride, entries.begin(), entries.end());
    }
    setPayloadLength(out);
    return out;
}

void growPoolIfNeeded(LogicProjectData& data, int64_t wanted, int64_t instruments, int64_t audio, LogicIdGen& ids) {
    LXRecord& song = songOf(data);
    const int64_t rows = std::ssize(gnosRows(song.raw, firstRegistry, 24, 0, 4, 20));
    const int64_t missing = wanted - rows;
    int64_t freeAudio = 0, freeInstruments = 0;
    for (const auto& record : data.records) {
        if (!isFreeStrip(*record)) continue;
        if (!hasInstrumentMark(record->raw)) ++freeAudio;
        if (hasInstrumentMark(record->raw) && size(*record) == poolStripSize) ++freeInstruments;
    }
    const int64_t audioShort = audio - freeAudio, instShort = instruments - freeInstruments;
    if (missing <= 0 && audioShort <= 0 && instShort <= 0) return;
    if (missing > 0) song.raw = gnosGrowRegistries(song.raw, missing, ids);
    insertPoolStrips(data, StripKind::audio, std::max<int64_t>(audioShort, 0), " Audio");
    insertPoolStrips(data, StripKind::instrument, std::max<int64_t>(instShort, 0), " Inst");
}

namespace {

// The listed strips, whose keys must be their positions.
std::vector<std::shared_ptr<LXRecord>> listedStrips(const LogicProjectData& data) {
    std::vector<std::shared_ptr<LXRecord>> strips;
    for (const auto& record : data.records)
        if (is(*record, Tag::strip) && isListed(*record)) strips.push_back(record);
    for (size_t i = 0; i < strips.size(); ++i) {
        if (lxGet16(strips[i]->raw, ChannelStrip::stripKey.offset) != i) {
            throw ConversionError("insertPoolStrips: strip keys are not contiguous positions", "LogicWriterSynth-258");
        }
    }
    return strips;
}

std::shared_ptr<LXRecord> stripListHeader(const LogicProjectData& data) {
    for (const auto& record : data.records)
        if (is(*record, Tag::stripList) && isListed(*record)) return record;
    throw ConversionError("insertPoolStrips: no nCuA strip-list header", "LogicWriterSynth-261");
}

// The last free pool strip of the kind, which the new strips copy.
std::shared_ptr<LXRecord> poolTemplate(const std::vector<std::shared_ptr<LXRecord>>& kindStrips, uint8_t kind) {
    std::shared_ptr<LXRecord> templateStrip;
    for (const auto& strip : kindStrips) {
        if (size(*strip) == poolStripSize && isZero16(stripUuid(*strip)) &&
            hasInstrumentMark(strip->raw) == (kind == StripKind::instrument)) {
            templateStrip = strip;
        }
    }
    if (!templateStrip) {
        throw ConversionError(fmt::format("insertPoolStrips: no free 0x{:X} strip to use as a template", kind),
                              "LogicWriterSynth-267");
    }
    return templateStrip;
}

// Makes room for `count` strips after the one of key `key`: numbers and names of the kind's later strips, the keys
// of later strips and slots, and the objects' references to them.
void shiftStripsAfter(LogicProjectData& data, const std::vector<std::shared_ptr<LXRecord>>& kindStrips, uint16_t key,
                      int64_t count, std::string_view prefix) {
    for (const auto& strip : kindStrips) {
        if (lxGet16(strip->raw, ChannelStrip::stripKey.offset) <= key) continue;
        const int64_t moved = lxGet16(strip->raw, ChannelStrip::stripNumber.offset) + count;
        lxPut16(strip->raw, ChannelStrip::stripNumber.offset, moved);
        stripName(strip->raw, prefix, moved);
    }
    for (const auto& record : data.records) {
        if ((is(*record, Tag::strip) || is(*record, Tag::slot)) && isListed(*record) &&
            lxGet16(record->raw, ChannelStrip::stripKey.offset) > key) {
            lxPut16(record->raw, ChannelStrip::stripKey.offset,
                    lxGet16(record->raw, ChannelStrip::stripKey.offset) + count);
        }
    }
    for (const auto& record : data.records) {
        if (!is(*record, Tag::object)) continue;
        const uint16_t objectKind = lxGet16(record->raw, Object::objectKind.offset);
        const int64_t at = Object::stripRef.offset + padded(record->raw);
        if ((objectKind != ObjectKind::channel && objectKind != ObjectKind::otherChannel) || at + 2 > size(*record))
            continue;
        const uint16_t stripRef = lxGet16(record->raw, at);
        if (stripRef >= key + 2 && stripRef != 0xFFFF) lxPut16(record->raw, at, stripRef + count);
    }
}

void growStripList(Bytes& list, uint8_t kind, int64_t count) {
    lxPut16(list, StripList::stripCount.offset, lxGet16(list, StripList::stripCount.offset) + count);
    const int64_t kindAt = StripList::kindCount(kind).offset;
    lxPut16(list, kindAt, lxGet16(list, kindAt) + count);
    for (int64_t i = 0; i < count; ++i) {
        const Bytes one = lxPack32(1);
        list.insert(list.end(), one.begin(), one.end());
    }
    setPayloadLength(list);
    lxPut32(list, 32, 0);
}

Records poolStripClones(const LXRecord& templateStrip, int64_t count, std::string_view prefix) {
    const uint16_t key = lxGet16(templateStrip.raw, ChannelStrip::stripKey.offset);
    const uint16_t number = lxGet16(templateStrip.raw, ChannelStrip::stripNumber.offset);
    Records clones;
    for (int64_t l = 0; l < count; ++l) {
        Bytes bytes = templateStrip.raw;
        lxPut16(bytes, ChannelStrip::stripKey.offset, key + 1 + l);
        lxPut16(bytes, ChannelStrip::stripNumber.offset, number + 1 + l);
        stripName(bytes, prefix, number + 1 + l);
        bytes[ChannelStrip::slotNumber.offset] = 0xFF;
        clones.push_back(make(Tag::strip, std::move(bytes)));
    }
    return clones;
}

}  // namespace

int64_t insertPoolStrips(LogicProjectData& data, uint8_t kind, int64_t count, std::string_view prefix) {
    if (count < 1) return 0;
    const std::vector<std::shared_ptr<LXRecord>> strips = listedStrips(data);
    const std::shared_ptr<LXRecord> header = stripListHeader(data);
    std::vector<std::shared_ptr<LXRecord>> kindStrips;
    for (const auto& strip : strips)
        if (size(*strip) > 48 && strip->raw[ChannelStrip::stripKind.offset] == kind) kindStrips.push_back(strip);
    const std::shared_ptr<LXRecord> templateStrip = poolTemplate(kindStrips, kind);
    const Records clones = poolStripClones(*templateStrip, count, prefix);
    shiftStripsAfter(data, kindStrips, lxGet16(templateStrip->raw, ChannelStrip::stripKey.offset), count, prefix);
    growStripList(header->raw, kind, count);
    size_t at = *indexOf(data.records, templateStrip.get()) + 1;
    while (at < data.records.size() && is(*data.records[at], Tag::slot)) ++at;
    data.records.insert(data.records.begin() + static_cast<int64_t>(at), clones.begin(), clones.end());
    return count;
}

Bytes setOcuaStereo(Bytes strip, bool stereo) {
    if (std::ssize(strip) < ChannelStrip::mixerSize) return strip;
    uint8_t& bits = strip[ChannelStrip::stereoBits.offset];
    bits = stereo ? (bits | 4) : (bits & ~4);
    strip[ChannelStrip::stereoFlag.offset] = stereo ? 1 : 0;
    strip[ChannelStrip::channelCount.offset] = stereo ? 2 : 1;
    return strip;
}

Bytes ivneUUID(const Bytes& object) {
    const int64_t at = Object::objectUuid + padded(object);
    if (at >= std::ssize(object)) return {};
    return Bytes(object.begin() + at, object.begin() + std::min<int64_t>(at + 16, std::ssize(object)));
}

std::shared_ptr<LXRecord> ocuaForIvne(const LogicProjectData& data, const LXRecord& object) {
    const Bytes id = ivneUUID(object.raw);
    if (id.size() != 16) return nullptr;
    for (const auto& record : data.records) {
        if (is(*record, Tag::strip) && size(*record) >= freeStripSize && std::ranges::equal(stripUuid(*record), id)) {
            return record;
        }
    }
    return nullptr;
}

std::shared_ptr<LXRecord> linkedStrip(const LogicProjectData& data, const LXRecord& object) {
    constexpr int64_t mostZeros = 11;
    const Bytes id = ivneUUID(object.raw);
    if (id.size() != 16 || std::ranges::count(id, uint8_t{0}) > mostZeros) return nullptr;
    std::shared_ptr<LXRecord> found;
    for (const auto& record : data.records) {
        if (!is(*record, Tag::strip)) continue;
        const int64_t shift =
            size(*record) > ChannelStrip::uuidShift.offset ? record->raw[ChannelStrip::uuidShift.offset] : 0;
        const int64_t at = ChannelStrip::stripUuid + 4 * shift;
        if (size(*record) < at + ChannelStrip::uuidSize) continue;
        if (!std::ranges::equal(ByteView(record->raw).subspan(at, ChannelStrip::uuidSize), id)) continue;
        if (found) return nullptr;
        found = record;
    }
    return found;
}

bool isInstrumentIvne(const LogicProjectData& data, const LXRecord& object) {
    if (isZero16(ivneUUID(object.raw))) return false;
    const auto strip = ocuaForIvne(data, object);
    return strip && hasInstrumentMark(strip->raw);
}

std::string ivneName(const Bytes& object) { return ObjectView(object).name(); }

Bytes setIvneName(const Bytes& object, std::string_view name) { return withLatin1Name(object, Object::name, name); }

int64_t instrumentTrackCount(const LogicProjectData& data) {
    return std::ranges::count_if(
        data.records, [&](const auto& record) { return is(*record, Tag::object) && isInstrumentIvne(data, *record); });
}

std::set<uint32_t> mixerAudioChans(const LogicProjectData& data) {
    std::set<uint32_t> chans;
    for (const uint32_t word : trackRowWords(data)) {
        const auto object = objectAt(data, word);
        if (object && !isInstrumentIvne(data, *object)) chans.insert(word);
    }
    return chans;
}

void synthesizeAVTracks(LogicProjectData& data, int64_t instruments, int64_t audio, const LogicInfra& infra,
                        LogicIdGen& ids) {
    if (instruments > 0) synthesizeInstrumentTracks(data, instruments, infra.inst, ids);
    if (audio <= 0) return;
    std::vector<uint32_t> fresh;
    fresh.push_back(mixerAudioChans(data).size() > 1 ? lightActivateAudio(data, ids, true)
                                                     : heavyActivateAudio(data, ids, infra.audio, true));
    for (int64_t i = 1; i < audio; ++i) fresh.push_back(lightActivateAudio(data, ids, true));
    nameAudioChans(data, fresh);
}

std::map<int64_t, int64_t> audioTrackArrangePositions(const LogicProjectData& data) {
    std::map<uint32_t, int64_t> rowOf;
    int64_t number = 0;
    for (const uint32_t word : trackRowWords(data)) rowOf[word] = ++number;
    std::vector<uint32_t> audio;
    for (const auto& [word, row] : rowOf) {
        const auto object = objectAt(data, word);
        if (!object) throw ConversionError("no ivnE for arrange channel", "LogicWriterSynth-656");
        if (!isInstrumentIvne(data, *object)) audio.push_back(word);
    }
    std::map<int64_t, int64_t> positions;
    for (size_t k = 0; k < audio.size(); ++k) positions[int64_t(k) + 1] = rowOf[audio[k]];
    return positions;
}

std::map<int64_t, std::pair<int64_t, uint32_t>> instrumentArrangePositions(const LogicProjectData& data) {
    std::map<int64_t, std::pair<int64_t, uint32_t>> positions;
    int64_t row = 0;
    for (const uint32_t word : trackRowWords(data)) {
        ++row;
        const auto object = objectAt(data, word);
        if (object && isInstrumentIvne(data, *object)) positions[std::ssize(positions) + 1] = {row, word};
    }
    return positions;
}

bool isFullStrip(const LXRecord& record) {
    constexpr uint16_t listedStrip = 0x1235;
    constexpr uint8_t noStripKind = 0xFF;
    const StripView view(record.raw);
    return record.tag == Tag::strip && view.size() >= 188 && view.get(Field<uint16_t>{46}) == listedStrip &&
           view.kind() != noStripKind;
}

bool isArrangeRow(const LXRecord& record) {
    return is(record, Tag::row) && size(record) == rowSize && ref(record) == arrangeRef;
}

std::shared_ptr<LXRecord> arrangeContainer(const Records& records) {
    std::shared_ptr<LXRecord> first;
    for (const auto& record : records) {
        if (!is(*record, Tag::sequence) || ref(*record) != arrangeRef) continue;
        if (!first) first = record;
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
        return is(*record, Tag::events) && ref(*record) == arrangeRef;
    });
    return found == records.end() ? nullptr : *found;
}

int64_t arrangeTrackCount(const LogicProjectData& data) { return std::ssize(trackRowWords(data)); }

void arrangeHeight(const Records& records, int64_t rows) {
    const auto container = arrangeContainer(records);
    if (!container) return;
    const int64_t p = paddedLength(lxGet16(container->raw, Sequence::nameLength.offset));
    if (size(*container) < 66 + p) return;
    lxPut16(container->raw, Sequence::containerHeight.offset + p, ((rows + 1) * 60) & 0xFFFF);
}

std::string uuidStr(ByteView bytes) {
    std::string hex;
    for (size_t i = 0; i < 16; ++i) hex += fmt::format("{:02X}", bytes[i]);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}

}  // namespace LogicSynth
}  // namespace trell::Logic

#include "formats/logic/write/TrackSynth.h"

#include <fmt/format.h>

#include "formats/logic/write/ChannelObjects.h"
#include "formats/logic/write/SynthRecords.h"

namespace trell::Logic::LogicSynth {
namespace {

constexpr int64_t layoutStep = 66;
const std::array<uint32_t, 3> instBusChans{0x4C0000, 0x500000, 0x540000};

void insertAfter(Records& records, const LXRecord* anchor, std::shared_ptr<LXRecord> record) {
    const auto at = indexOf(records, anchor);
    records.insert(records.begin() + static_cast<int64_t>(at ? *at + 1 : records.size()), std::move(record));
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
    const int64_t at = Object::objectUuid + paddedNameLength(object);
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
        const uint32_t word = headerRef(*record);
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

Bytes objectToStrip(Bytes object, const Records& records, uint8_t kind, uint16_t number) {
    const uint16_t objectKind = lxGet16(object, Object::objectKind.offset);
    const int64_t at = Object::stripRef.offset + paddedNameLength(object);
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

// The object names the strip it drives by the strip's key + 1, as every object of a real project does; a clone
// would name its source's strip.
void linkToStrip(LXRecord& object, const LXRecord& strip) {
    const int64_t at = Object::stripRef.offset + paddedNameLength(object.raw);
    if (at + 2 <= std::ssize(object.raw))
        lxPut16(object.raw, at, lxGet16(strip.raw, ChannelStrip::stripKey.offset) + 1);
}

void addRowsAndState(LogicProjectData& data, const Counters& counters, const Bytes& rowId, bool instrument,
                     const std::set<uint32_t>& audioChans, bool drummer) {
    addArrangeRow(data, counters.slot, counters.fresh, rowId);
    addTrackListRow(data, counters.fresh >> 16, [&](uint32_t number) {
        if (number == counters.fresh >> 16) return false;
        if (!instrument) return audioChans.contains(number << 16);
        const auto object = objectAt(data, number << 16);
        return object && isInstrumentObject(data, *object);
    });
    if (instrument) {
        arrangeHeight(data.records, arrangeTrackCount(data));
        if (drummer) addDrummerState(data.records, rowId);
    } else {
        addDrummerState(data.records, rowId);
        arrangeHeight(data.records, arrangeTrackCount(data));
    }
}

uint32_t activateInstrument(LogicProjectData& data, LogicIdGen& ids, bool drummer) {
    const Counters counters = bumpCounters(data);
    const Bytes objectId = ids.identifier(), rowId = ids.identifier();
    const auto source = objectAt(data, counters.old);
    if (!source || !isInstrumentObject(data, *source)) {
        throw ConversionError("cur_max is not an instrument channel (add instruments in a block)",
                              "LogicWriterSynth-523");
    }
    auto object = newRecord(Tag::object, cloneObject(source->raw, counters.fresh, objectId));
    retireSource(*source, true);
    insertAfter(data.records, source.get(), object);
    linkChurnBus(data);
    const auto strip = freeInstStrip(data);
    stamp(*strip, objectId);
    linkToStrip(*object, *strip);
    addRowsAndState(data, counters, rowId, true, {}, drummer);
    return counters.fresh;
}

uint32_t heavyActivateInstrument(LogicProjectData& data, LogicIdGen& ids, const LogicInfra::Inst& templates) {
    const Counters counters = bumpCounters(data);
    const Bytes objectId = ids.identifier(), rowId = ids.identifier();
    Bytes bytes = objectToStrip(templates.newIvne, data.records, StripKind::instrument, 1);
    setObjectUuid(bytes, objectId);
    const auto source = objectAt(data, counters.old);
    if (!source) throw ConversionError("no source ivnE at cur_max", "LogicWriterSynth-505");
    retireSource(*source, true);
    const auto object = newRecord(Tag::object, std::move(bytes));
    insertAfter(data.records, source.get(), object);
    linkChurnBus(data);
    growStrip241(data, templates.strip241);
    const auto strip = freeInstStrip(data);
    stamp(*strip, objectId);
    linkToStrip(*object, *strip);
    insertSlotsAndTrio(data, templates.ucuaV1, templates.trio);
    addRowsAndState(data, counters, rowId, true, {}, true);
    return counters.fresh;
}

uint32_t lightActivateAudio(LogicProjectData& data, LogicIdGen& ids, bool stereo) {
    const std::set<uint32_t> chans = mixerAudioChans(data);
    const Counters counters = bumpCounters(data);
    const Bytes objectId = ids.identifier(), rowId = ids.identifier();
    const auto source = objectAt(data, counters.old);
    if (!source || isInstrumentObject(data, *source)) {
        throw ConversionError("cur_max is not an audio channel (add audio tracks in a block)", "LogicWriterSynth-603");
    }
    auto object = newRecord(Tag::object, cloneObject(source->raw, counters.fresh, objectId));
    retireSource(*source, false);
    insertAfter(data.records, source.get(), object);
    linkChurnBand(data, counters.fresh, chans);
    if (const auto strip = nextStrip(data.records, counters.slot)) {
        stamp(*strip, objectId);
        strip->raw = setStripStereo(strip->raw, stereo);
        linkToStrip(*object, *strip);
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
    const auto object = newRecord(Tag::object, std::move(bytes));
    insertAfter(data.records, source.get(), object);
    linkChurnBand(data, counters.fresh, chans);
    if (const auto strip = nextStrip(data.records, counters.slot)) {
        stamp(*strip, objectId);
        strip->raw = setStripStereo(strip->raw, stereo);
        linkToStrip(*object, *strip);
    }
    growStrip241(data, templates.strip241);
    insertSlotsAndTrio(data, templates.ucua, templates.trio);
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
            object->raw = withObjectName(object->raw, fmt::format("{} {}", prefix, position));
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
            record = newRecord(Tag::slot, rekey(list[next++], key));
        }
    }
    std::vector<uint32_t> instruments;
    for (const auto& record : data.records)
        if (is(*record, Tag::object) && isInstrumentObject(data, *record)) instruments.push_back(headerRef(*record));
    nameObjects(data, fresh, instruments, "Inst");
    return fresh;
}

void nameAudioChans(LogicProjectData& data, const std::vector<uint32_t>& fresh) {
    const std::vector<uint32_t> words = trackRowWords(data);
    std::vector<uint32_t> audio;
    for (const auto& record : data.records) {
        if (is(*record, Tag::object) && std::ranges::find(words, headerRef(*record)) != words.end() &&
            !isInstrumentObject(data, *record)) {
            audio.push_back(headerRef(*record));
        }
    }
    nameObjects(data, fresh, audio, "Audio");
}

}  // namespace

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
        if (!isInstrumentObject(data, *object)) audio.push_back(word);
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
        if (object && isInstrumentObject(data, *object)) positions[std::ssize(positions) + 1] = {row, word};
    }
    return positions;
}

}  // namespace trell::Logic::LogicSynth

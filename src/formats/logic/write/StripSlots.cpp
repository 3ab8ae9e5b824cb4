/*
 * Reads and changes the plug-in slots of channel strips and makes the identifiers they need. A
 * strip's payload holds an array of 32-bit flag words, first for sends, then inserts, then MIDI
 * effects, and a slot record's code is an index into it. Raising a count therefore inserts words
 * in the extended strips and renumbers the later slot codes in the same call. New slot records are
 * collected by SlotPlacement::add() and enter the project in place(). uuidBytes() follows the
 * system clock unless a SeededIdentifiers object is active on the thread.
 */
#include "formats/logic/write/StripSlots.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>

#include "base/ConversionError.h"
#include "formats/logic/format/Records.h"
#include "formats/logic/write/ChannelObjects.h"
#include "formats/logic/write/RecordBytes.h"
#include "platform/Random.h"

namespace trell::Logic::LogicExtras {
namespace {

constexpr int64_t flagArray = 132;  // payload offset of the first flag word
// Flag words a strip has without an extension. They take 20 bytes, from payload offset 132 up to
// 152.
constexpr int64_t baseFlagWords = 5;
constexpr int64_t sendCountAt = 28, insertCountAt = 30, midiCountAt = 32;  // payload offsets

// The number of flag words added to the strip; 0 means its array was never extended.
int64_t extension(const LXRecord& strip) { return RecordView(strip.raw).get(ChannelStrip::uuidShift); }
// A stored count of 0 stands for 2 slots.
int64_t countOr2(int64_t count) { return count == 0 ? 2 : count; }

// Inserts `words` zero words at a payload offset of every full strip that has been extended, and sets the count.
void raiseCount(LogicProjectData& data, int64_t countAt, int64_t insertAt, int64_t wanted, int64_t current,
                int64_t threshold) {
    // Counts only grow; a wish at or below the present count changes nothing.
    const int64_t added = wanted - current;
    if (added <= 0) return;
    for (const RecordPtr& strip : fullStrips(data)) {
        Bytes payload(strip->raw.begin() + RecordHeader::size, strip->raw.end());
        lxPut16(payload, countAt, wanted);
        if (extension(*strip) != 0) {
            // The extension must grow with the inserted words, because setFlag() takes its upper
            // limit from it.
            payload[ChannelStrip::uuidShift.offset - RecordHeader::size] = lxByte(extension(*strip) + added);
            const int64_t at = std::min<int64_t>(insertAt, std::ssize(payload));
            payload.insert(payload.begin() + at, size_t(4 * added), uint8_t{0});
        }
        setPayload(*strip, payload);
    }
    // Codes from the threshold on follow the words that moved. Going from 2 to 4 sends, code 2
    // becomes 4 and code 1 stays.
    for (const auto& record : data.records) {
        if (record->tag != Tag::slot || std::ssize(record->raw) < RecordHeader::size) continue;
        const int64_t code = slotCode(*record);
        if (code >= threshold) lxPut16(record->raw, Slot::code.offset, code + added);
    }
}

}  // namespace

bool isMixerStrip(const LXRecord& record) {
    // The size is tested before the class is read, so a strip that is too short gives false.
    if (record.tag != Tag::strip || std::ssize(record.raw) < ChannelStrip::mixerSize) return false;
    const uint32_t stripClass = RecordView(record.raw).get(ChannelStrip::stripClass);
    return stripClass != 16 && stripClass != 32;
}

// The pointers are shared with the project, so a change made through them changes its records.
std::vector<RecordPtr> fullStrips(const LogicProjectData& data) {
    std::vector<RecordPtr> strips;
    for (const auto& record : data.records)
        if (LogicSynth::isFullStrip(*record)) strips.push_back(record);
    return strips;
}

std::map<std::string, RecordPtr> stripsByTrackName(const LogicProjectData& data) {
    std::vector<RecordPtr> list;
    for (const auto& record : data.records)
        if (isMixerStrip(*record)) list.push_back(record);
    std::map<std::string, RecordPtr> byName;
    std::set<std::string> seen;
    const LogicSynth::StripsByUUID byUUID = LogicSynth::stripsByUUID(data);
    for (const auto& record : data.records) {
        if (record->tag != Tag::object || std::ssize(record->raw) < Object::name) continue;
        const ObjectView object(record->raw);
        if (!object.linksStrip()) continue;
        const std::string name = LogicSynth::objectName(record->raw);
        // The first object of a name decides, even if no strip is found for it: the name is marked
        // as seen before the search.
        if (!seen.insert(name).second) continue;
        RecordPtr strip = LogicSynth::linkedStrip(byUUID, *record);
        if (!strip && std::ssize(record->raw) >= Object::stripRef.offset + object.shift() + 2) {
            const int64_t ref = object.stripRef();
            // The fallback when the identifier finds nothing: the reference counts from 1 among
            // the mixer strips, so 3 means list[2].
            if (ref >= 1 && ref <= std::ssize(list)) strip = list[ref - 1];
        }
        if (strip) byName[name] = strip;
    }
    return byName;
}

// `payload` must not look into this record's own bytes, because payloadRoom() discards them before
// the copy is made.
void setPayload(LXRecord& record, ByteView payload) {
    std::ranges::copy(payload, payloadRoom(record, std::ssize(payload)).begin());
}

std::span<uint8_t> payloadRoom(LXRecord& record, int64_t size) {
    // Cutting back to the header first makes the second resize fill the whole payload with zeros.
    // The returned span is valid only until `raw` changes its size again.
    record.raw.resize(RecordHeader::size);
    record.raw.resize(RecordHeader::size + size);
    lxPut32(record.raw, RecordHeader::payloadLength.offset, size);
    lxPut32(record.raw, RecordHeader::payloadLength.offset + 4, 0);
    return std::span(record.raw).subspan(RecordHeader::size);
}

uint8_t slotVersion(const LogicProjectData& data) {
    // The version byte comes right after the tag. Where no slot exists, the version is derived
    // from that of the first full strip.
    for (const auto& record : data.records)
        if (record->tag == Tag::slot && std::ssize(record->raw) > RecordHeader::tagSize)
            return record->raw[RecordHeader::tagSize];
    const auto strips = fullStrips(data);
    const uint8_t stripVersion = strips.empty() ? 0 : strips.front()->raw[RecordHeader::tagSize];
    return byVersion(Slot::versionOfStripVersion, stripVersion);
}

Bytes slotHeader(const LogicProjectData& data, const LXRecord& strip, int64_t code) {
    return slotHeader(slotVersion(data), strip, code);
}

Bytes slotHeader(uint8_t version, const LXRecord& strip, int64_t code) {
    // Starts from the strip's own header, so fields not overwritten below are the same in both.
    // Key and code are written after the zeroing, and the key is read from the strip, which the
    // zeroing does not touch.
    Bytes header(strip.raw.begin(), strip.raw.begin() + RecordHeader::size);
    std::ranges::copy(Tag::slot, header.begin());
    header[RecordHeader::tagSize] = version;
    std::fill(header.begin() + 12, header.begin() + 22, uint8_t{0});
    lxPut16(header, Slot::stripKey.offset, recordStripKey(strip));
    lxPut16(header, Slot::code.offset, code);
    return header;
}

uint16_t slotCode(const LXRecord& slot) { return RecordView(slot.raw).get(Slot::code); }
// Works on strips and slots alike, which is how a slot is matched to its strip.
uint16_t recordStripKey(const LXRecord& record) { return RecordView(record.raw).get(Slot::stripKey); }

void SlotPlacement::add(const RecordPtr& strip, std::vector<RecordPtr> added) {
    // Nothing in the project changes until place(). Empty additions are dropped, so each key in
    // the map has at least one entry, as back() in place() needs.
    if (!added.empty()) byKey_[recordStripKey(*strip)].push_back({strip, std::move(added)});
}

void SlotPlacement::place(LogicProjectData& data) {
    if (byKey_.empty()) return;
    // Only slots whose key has additions are taken out and sorted again; the others stay where
    // they are.
    const auto placed = [&](const LXRecord& record) {
        return record.tag == Tag::slot && std::ssize(record.raw) >= RecordHeader::size &&
               byKey_.contains(recordStripKey(record));
    };
    std::map<int64_t, std::vector<RecordPtr>> slots;  // of each key, in the order of the records
    for (const RecordPtr& record : data.records)
        if (placed(*record)) slots[recordStripKey(*record)].push_back(record);
    for (auto& [key, additions] : byKey_) {
        std::vector<RecordPtr>& list = slots[key];
        for (const Added& each : additions) {
            // A new record replaces an old one with the same code, and a later addition replaces
            // an earlier one. Codes 2 and 5 with 3 and 5 added become 2, 3, 5, with the new 5.
            std::set<int64_t> codes;
            for (const RecordPtr& record : each.records) codes.insert(slotCode(*record));
            std::erase_if(list, [&](const RecordPtr& record) { return codes.contains(slotCode(*record)); });
            list.insert(list.end(), each.records.begin(), each.records.end());
            std::ranges::stable_sort(list, {}, [](const RecordPtr& slot) { return slotCode(*slot); });
        }
    }
    // Each key's records follow the strip it was last added for.
    const auto owner = [&](const RecordPtr& record) -> std::vector<RecordPtr>* {
        if (record->tag == Tag::slot || std::ssize(record->raw) < RecordHeader::size) return nullptr;
        const auto found = byKey_.find(recordStripKey(*record));
        if (found == byKey_.end() || found->second.back().strip != record) return nullptr;
        return &slots[found->first];
    };
    std::vector<RecordPtr> records;
    records.reserve(data.records.size());
    for (RecordPtr& record : data.records) {
        if (placed(*record)) continue;
        // Looked up before the record is moved from, since the pointer is empty afterwards.
        std::vector<RecordPtr>* const behind = owner(record);
        records.push_back(std::move(record));
        if (!behind) continue;
        records.insert(records.end(), behind->begin(), behind->end());
        // Emptied once written, so the loop over the rest does not add these records a second
        // time.
        behind->clear();
    }
    for (auto& [key, rest] : slots) records.insert(records.end(), rest.begin(), rest.end());  // of strips not held
    data.records = std::move(records);
    byKey_.clear();
}

void setFlag(LXRecord& strip, int64_t code, bool on) {
    // Without an extension the codes 0 to 4 are valid; code 2 lies at payload offset 132 + 8 =
    // 140.
    const int64_t at = RecordHeader::size + flagArray + 4 * code;
    if (code < 0 || code >= baseFlagWords + extension(strip) || at + 4 > std::ssize(strip.raw)) {
        throw ConversionError(fmt::format("plug-in code {} outside strip flag array", code), "LogicWriterExtras-148");
    }
    lxPut32(strip.raw, at, on ? 1 : 0);
}

SlotLayout pluginSlotLayout(const LogicProjectData& data) {
    const auto strips = fullStrips(data);
    // There are at least 2 inserts. A tail of -1 means that no extended strip has been seen yet.
    int64_t inserts = 2, tail = -1;
    for (const RecordPtr& strip : strips) {
        const RecordView view(strip->raw);
        inserts = std::max<int64_t>(inserts, view.get(ChannelStrip::pluginSlots));
    }
    for (const RecordPtr& strip : strips) {
        if (extension(*strip) == 0) continue;
        // The tail is what an extension holds beyond the strip's inserts: 12 words with 5 inserts
        // leave 7. The largest one counts.
        tail = std::max<int64_t>({tail, 0, extension(*strip) - RecordView(strip->raw).get(ChannelStrip::pluginSlots)});
    }
    if (tail < 0) {
        // With no extended strip to measure, the tail is computed: a slot version above 4, 2 sends
        // and 2 MIDI slots give 7 + 2 + 2 - 2 = 9.
        const int64_t variant = slotVersion(data) > 4 ? 7 : 5;
        tail = variant + sendSlotCount(data) + midiFxSlotCount(data) - 2;
    }
    return {inserts, tail};
}

void expandStripPluginArray(LXRecord& strip, int64_t inserts, int64_t tail) {
    // A strip is extended only once, so a repeated call does nothing.
    if (extension(strip) != 0) return;
    const uint8_t words = lxByte(inserts + tail);
    const int64_t at = std::min<int64_t>(ChannelStrip::busIdMarker, std::ssize(strip.raw));
    strip.raw.insert(strip.raw.begin() + at, size_t(4 * words), uint8_t{0});
    strip.raw[ChannelStrip::uuidShift.offset] = words;
    // The bytes are already in place; writing them back as a copy brings the payload length up to
    // date.
    setPayload(strip, Bytes(strip.raw.begin() + RecordHeader::size, strip.raw.end()));
}

int64_t sendSlotCount(const LogicProjectData& data) {
    const auto strips = fullStrips(data);
    // The first full strip speaks for all, which holds as long as they share one count;
    // raiseCount() writes the same count to each of them.
    return strips.empty() ? 2 : countOr2(RecordView(strips.front()->raw).get(ChannelStrip::insertBase));
}

int64_t midiFxSlotCount(const LogicProjectData& data) {
    int64_t most = 0;
    for (const RecordPtr& strip : fullStrips(data))
        most = std::max<int64_t>(most, RecordView(strip->raw).get(ChannelStrip::midiFxSlots));
    return countOr2(most);
}

void growSendSlots(LogicProjectData& data, int64_t wanted) {
    const int64_t sends = sendSlotCount(data);
    // The new words go directly behind the present sends, so the codes of inserts and MIDI effects
    // move up.
    raiseCount(data, sendCountAt, flagArray + 4 * sends, wanted, sends, sends);
}

void bumpPluginSlots(LogicProjectData& data, int64_t wanted) {
    const int64_t sends = sendSlotCount(data), inserts = pluginSlotLayout(data).inserts;
    // With 2 sends and 2 inserts the words go in at payload offset 132 + 16 = 148, and codes from
    // 4 on move.
    raiseCount(data, insertCountAt, flagArray + 4 * (sends + inserts), wanted, inserts, sends + inserts);
}

void bumpMidiFXSlots(LogicProjectData& data, int64_t wanted) {
    const int64_t sends = sendSlotCount(data), inserts = pluginSlotLayout(data).inserts, midi = midiFxSlotCount(data);
    // With 2 of each the words go in at 132 + 24 = 156, and codes from 6 on move, so only what
    // lies behind the MIDI slots shifts.
    raiseCount(data, midiCountAt, flagArray + 4 * (sends + inserts + midi), wanted, midi, sends + inserts + midi);
}

namespace {

constexpr uint64_t gregorianOffset = 0x01B21DD213814000;  // 100 ns steps from 1582-10-15 to 1970-01-01
// The innermost active source of this thread, or null when the clock is used. Other threads do not
// see it.
thread_local SeededIdentifiers* seeded = nullptr;

// The RFC 4122 layout of a version-1 identifier: time low, mid and high with the version, then clock sequence with
// the variant, then the node with its multicast bit set, as a random node is marked.
Bytes versionOne(uint64_t time, ByteView clockAndNode) {
    // Needs 8 bytes: two for the clock sequence, of which 14 bits are kept, and six for the node.
    const uint16_t clockSeq = static_cast<uint16_t>((clockAndNode[0] << 8 | clockAndNode[1]) & 0x3FFF);
    Bytes id(16);
    for (int i = 0; i < 4; ++i) id[size_t(i)] = static_cast<uint8_t>(time >> (24 - 8 * i));
    id[4] = static_cast<uint8_t>(time >> 40);
    id[5] = static_cast<uint8_t>(time >> 32);
    id[6] = static_cast<uint8_t>(0x10 | ((time >> 56) & 0x0F));
    id[7] = static_cast<uint8_t>(time >> 48);
    id[8] = static_cast<uint8_t>(0x80 | (clockSeq >> 8));
    id[9] = static_cast<uint8_t>(clockSeq);
    for (size_t i = 0; i < 6; ++i) id[10 + i] = clockAndNode[2 + i];
    id[10] |= 1;
    return id;
}

}  // namespace

Bytes uuidBytes() {
    if (seeded) return seeded->next();
    static std::mutex lock;
    static uint64_t last = 0;
    static const Bytes seedBytes = randomBytes(8);
    const std::scoped_lock guard(lock);
    const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
    const int64_t units = std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100;
    uint64_t time = static_cast<uint64_t>(std::max<int64_t>(units, 0)) + gregorianOffset;
    // Each identifier gets a later time than the one before, even if the clock stands still or is
    // set back. The lock makes this hold across threads.
    if (time <= last) time = last + 1;
    last = time;
    return versionOne(time, seedBytes);
}

SeededIdentifiers::SeededIdentifiers(std::optional<uint64_t> seed) {
    // Without a seed nothing is installed and uuidBytes() stays with the clock.
    if (!seed) return;
    // 2024-01-01 00:00 UTC, a time like any a real project's slots were made at.
    constexpr uint64_t start = gregorianOffset + uint64_t{1704067200} * 10'000'000;
    LogicRandom random(*seed ^ 0x5107'1D5EULL);  // a stream apart from the record identifiers of the same seed
    node_ = random.bytes(8);
    const Bytes offset = random.bytes(3);
    // Three bytes give at most 16,777,215 steps of 100 ns, so the start moves by less than 1.7
    // seconds.
    time_ = start + (uint64_t{offset[0]} | uint64_t{offset[1]} << 8 | uint64_t{offset[2]} << 16);
    active_ = true;
    // Remembers the source it covers, so nested objects must end in reverse order, on the thread
    // that made them.
    outer_ = seeded;
    seeded = this;
}

SeededIdentifiers::~SeededIdentifiers() {
    if (active_) seeded = outer_;
}

// The time rises by one step per call over a fixed node, so equal seeds give equal sequences
// without repeats.
Bytes SeededIdentifiers::next() { return versionOne(time_++, node_); }

}  // namespace trell::Logic::LogicExtras

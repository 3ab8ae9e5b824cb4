/*
 * Links channel objects to their channel strips through a 16-byte identifier that both carry, and
 * tells instrument tracks from others by a mark in the linked strip. The free functions search the
 * records on each call, while ObjectIndex answers the same questions from maps built once. The
 * index does not follow the project by itself: add and stamped have to report new objects and
 * newly identified strips.
 */
#include "formats/logic/write/ChannelObjects.h"

#include "formats/logic/write/SynthRecords.h"

namespace trell::Logic::LogicSynth {

// The identifier stands behind the padded name, so its place moves with the name's length. The
// result is empty when the record ends before it and shorter than 16 bytes when the record ends
// within it, so callers have to check the size.
Bytes objectIdentifier(const Bytes& object) {
    const int64_t at = Object::objectUuid + paddedNameLength(object);
    if (at >= std::ssize(object)) return {};
    return Bytes(object.begin() + at, object.begin() + std::min<int64_t>(at + 16, std::ssize(object)));
}

std::shared_ptr<LXRecord> stripOfObject(const LogicProjectData& data, const LXRecord& object) {
    const Bytes id = objectIdentifier(object.raw);
    if (id.size() != 16) return nullptr;
    for (const auto& record : data.records) {
        // The size test has to come before stripUuid reads the record. The first matching strip
        // wins.
        if (is(*record, Tag::strip) && size(*record) >= freeStripSize && std::ranges::equal(stripUuid(*record), id)) {
            return record;
        }
    }
    return nullptr;
}

StripsByUUID stripsByUUID(const LogicProjectData& data) {
    StripsByUUID strips;
    for (const auto& record : data.records) {
        if (!is(*record, Tag::strip)) continue;
        // A record too short to hold the shift byte counts as unshifted.
        const int64_t shift =
            size(*record) > ChannelStrip::uuidShift.offset ? record->raw[ChannelStrip::uuidShift.offset] : 0;
        // The shift counts in units of 4 bytes, so 2 moves the identifier by 8.
        const int64_t at = ChannelStrip::stripUuid + 4 * shift;
        if (size(*record) < at + ChannelStrip::uuidSize) continue;
        const auto id = ByteView(record->raw).subspan(at, ChannelStrip::uuidSize);
        const auto [entry, isNew] = strips.try_emplace(Bytes(id.begin(), id.end()), record);
        // An identifier carried by several strips names none of them for certain. Its entry turns
        // null and stays so for further duplicates, unlike in stripOfObject, which takes the
        // first.
        if (!isNew) entry->second = nullptr;
    }
    return strips;
}

std::shared_ptr<LXRecord> linkedStrip(const StripsByUUID& strips, const LXRecord& object) {
    // An identifier with 12 or more zero bytes out of 16 is not taken as a link; one with 11 still
    // is.
    constexpr int64_t mostZeros = 11;
    const Bytes id = objectIdentifier(object.raw);
    if (id.size() != 16 || std::ranges::count(id, uint8_t{0}) > mostZeros) return nullptr;
    const auto found = strips.find(id);
    // Null means either that no strip has the identifier or that more than one does.
    return found == strips.end() ? nullptr : found->second;
}

// Builds the whole map for one object; for many objects, build it once and use the other overload.
std::shared_ptr<LXRecord> linkedStrip(const LogicProjectData& data, const LXRecord& object) {
    return linkedStrip(stripsByUUID(data), object);
}

namespace {

// Logic's own objects, Preview and Click among them, drive strips of their own and are no tracks, whatever their
// strip plays.
bool isLogicsOwn(const LXRecord& object) {
    // Both ends of the range belong to it.
    return headerRef(object) >= Object::previewRef && headerRef(object) <= Object::masterRef;
}

}  // namespace

bool isInstrumentObject(const LogicProjectData& data, const LXRecord& object) {
    // An all-zero identifier is ruled out first, since it would match any strip whose identifier
    // is also zero.
    if (isLogicsOwn(object) || isZero16(objectIdentifier(object.raw))) return false;
    const auto strip = stripOfObject(data, object);
    return strip && hasInstrumentMark(strip->raw);
}

// The first record of each reference and identifier wins, under the same size condition as in
// stripOfObject, so both find the same strip.
ObjectIndex::ObjectIndex(const LogicProjectData& data) {
    for (const auto& record : data.records) {
        if (is(*record, Tag::object)) objects_.try_emplace(headerRef(*record), record);
        if (is(*record, Tag::strip) && size(*record) >= freeStripSize) {
            const ByteView id = stripUuid(*record);
            strips_.try_emplace(Bytes(id.begin(), id.end()), record);
        }
    }
}

std::shared_ptr<LXRecord> ObjectIndex::object(uint32_t reference) const {
    const auto found = objects_.find(reference);
    return found == objects_.end() ? nullptr : found->second;
}

std::shared_ptr<LXRecord> ObjectIndex::stripOf(const LXRecord& object) const {
    const Bytes id = objectIdentifier(object.raw);
    if (id.size() != 16) return nullptr;
    const auto found = strips_.find(id);
    return found == strips_.end() ? nullptr : found->second;
}

bool ObjectIndex::isInstrument(const LXRecord& object) const {
    if (isLogicsOwn(object) || isZero16(objectIdentifier(object.raw))) return false;
    const auto strip = stripOf(object);
    return strip && hasInstrumentMark(strip->raw);
}

// An object whose reference is already known is not replaced.
void ObjectIndex::add(const std::shared_ptr<LXRecord>& object) { objects_.try_emplace(headerRef(*object), object); }

// A strip that took an identifier was free, so no object named it, and new identifiers are drawn at random.
void ObjectIndex::stamped(const std::shared_ptr<LXRecord>& strip) {
    // The identifier is read from the record, so this has to be called after it was written. An
    // entry under the strip's former identifier stays in the map.
    const ByteView id = stripUuid(*strip);
    strips_.try_emplace(Bytes(id.begin(), id.end()), strip);
}

std::set<uint32_t> ObjectIndex::audioChans(const std::vector<uint32_t>& trackWords) const {
    std::set<uint32_t> chans;
    for (const uint32_t word : trackWords) {
        const auto found = object(word);
        // Words that name no object are left out, and repeated ones count once. Logic's own
        // objects pass, as isInstrument is false for them.
        if (found && !isInstrument(*found)) chans.insert(word);
    }
    return chans;
}

std::string objectName(const Bytes& object) { return ObjectView(object).name(); }

Bytes withObjectName(const Bytes& object, std::string_view name) { return withName(object, Object::name, name); }

int64_t instrumentTrackCount(const LogicProjectData& data) {
    // One index serves all objects; isInstrumentObject would search the records again for each.
    const ObjectIndex index(data);
    return std::ranges::count_if(
        data.records, [&](const auto& record) { return is(*record, Tag::object) && index.isInstrument(*record); });
}

std::set<uint32_t> mixerAudioChans(const LogicProjectData& data) {
    return ObjectIndex(data).audioChans(trackRowWords(data));
}

bool isFullStrip(const LXRecord& record) {
    constexpr uint16_t listedStrip = 0x1235;
    constexpr uint8_t noStripKind = 0xFF;
    const StripView view(record.raw);
    // The tag and the size are tested first, so the fields behind them are read only from a strip
    // long enough to hold them.
    return record.tag == Tag::strip && view.size() >= 188 && view.get(Field<uint16_t>{46}) == listedStrip &&
           view.kind() != noStripKind;
}

}  // namespace trell::Logic::LogicSynth

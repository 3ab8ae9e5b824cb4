/*
 * Makes room in a project for new tracks by adding free channel strips and lengthening the
 * registries in the Song record. growPoolIfNeeded() measures what is short, then calls
 * growSongRegistries() for the rows and insertPoolStrips() for the strips. A listed strip's key is
 * its position among the listed strips, so an insertion also moves later keys, the slot records
 * that carry them, the object references and the strip list's counts. The other functions stamp,
 * replace or insert single records and set a strip to mono or stereo. Random bytes come from one
 * shared generator, so the order of the draws shapes the result.
 */
#include "formats/logic/write/StripPool.h"

#include <fmt/format.h>

#include "base/ByteWriter.h"
#include "formats/logic/write/SynthRecords.h"

namespace trell::Logic {

Bytes LogicIdGen::identifier() {
    // Both draws advance the generator shared by the whole write, so swapping them would change
    // the result for a given seed. The parts add up to 4 + 4 + 8 = 16 bytes.
    Bytes id = random_.bytes(4);
    id.insert(id.end(), {0x00, 0x80, 0x00, 0x00});
    const Bytes rest = random_.bytes(8);
    id.insert(id.end(), rest.begin(), rest.end());
    return id;
}

namespace LogicSynth {
namespace {

// A strip must have this size to serve as a template, and a free instrument strip is counted only
// at this size.
constexpr int64_t poolStripSize = 205;
// Offsets in the Song record: the four bytes copied into new entries, and the place where
// growPoolIfNeeded() first looks for rows.
constexpr int64_t registryKey = 7700, firstRegistry = 7712;

// Registries.

// A registry's longest run of at least six entries, found by scanning the Song record.
std::optional<std::pair<int64_t, int64_t>> registryScan(const Bytes& song, int64_t stride, int64_t tagOffset,
                                                        uint32_t tag) {
    std::optional<std::pair<int64_t, int64_t>> best;
    const int64_t length = std::ssize(song);
    // The strides of the table, 16 and 24, and the step of 4 keep the position a multiple of 4, so
    // a run that starts at another offset is not found.
    for (int64_t i = 0; i + stride <= length;) {
        if (i + tagOffset + 4 <= length && lxGet32(song, i + tagOffset) == tag) {
            int64_t run = 0;
            while (i + (run + 1) * stride <= length && lxGet32(song, i + run * stride + tagOffset) == tag) ++run;
            // The strict comparison keeps the first of two equally long runs.
            if (run >= 6 && (!best || run > best->second)) best = {{i, run}};
            // The run is skipped whole, so its tail is not counted again as a shorter run: 6
            // entries of 24 bytes move the scan on by 144.
            i += std::max<int64_t>(run, 1) * stride;
        } else {
            i += 4;
        }
    }
    return best;
}

// Layout of one entry: its length in bytes, the offsets of tag and value inside it, and the tag
// that marks it. With {16, 8, 12, 20} the tag 20 stands at byte 8 and the value at byte 12.
struct Registry {
    int64_t stride, tagOffset, valueOffset;
    uint32_t tag;
};
constexpr std::array<Registry, 4> registries{{{24, 0, 4, 20}, {24, 0, 4, 23}, {16, 8, 12, 20}, {16, 8, 12, 23}}};

// Where a registry's run stands in the Song record, and the value of its last entry.
struct RegistryRun {
    int64_t start, count;
    Registry registry;
    uint32_t last;
};

// The runs of the four registries, in their table order; a Song record without one of them is refused.
std::vector<RegistryRun> registryRuns(const Bytes& song) {
    std::vector<RegistryRun> runs;
    for (const Registry& registry : registries) {
        const auto run = std::ssize(song) < registry.stride
                             ? std::nullopt
                             : registryScan(song, registry.stride, registry.tagOffset, registry.tag);
        if (!run) {
            throw ConversionError(
                fmt::format("gnoS registry (stride 0x{:X} tag 0x{:X}) not found", registry.stride, registry.tag),
                "LogicWriterSynth-190");
        }
        // The last entry starts one stride before the end of the run: a run of 6 at 7712 with
        // stride 24 has it at 7712 + 5 * 24 = 7832.
        const int64_t lastEntry = run->first + (run->second - 1) * registry.stride;
        runs.push_back({run->first, run->second, registry, lxGet32(song, lastEntry + registry.valueOffset)});
    }
    return runs;
}

// One new entry of a registry, with the value `value`; of its random bytes the 4 are drawn before the 8.
Bytes registryEntry(const Registry& registry, uint32_t value, ByteView key, LogicIdGen& ids) {
    // The entry must come out exactly one stride long, or the entries after it would no longer
    // line up with their tags.
    ByteWriter entry;
    if (registry.stride == 24) {
        entry.put<uint32_t>(registry.tag).put<uint32_t>(value);
        // 4 + 4 + 16 = 24 bytes; entries with tag 20 draw no random bytes in either layout.
        if (registry.tag == 20) return entry.putZeros(16).take();
        const Bytes four = ids.bytes(4);
        const Bytes eight = ids.bytes(8);
        // With the four-byte key this makes 4 + 4 + 4 + 4 + 8 = 24 bytes.
        return entry.putBytes(four).putBytes(key).putBytes(eight).take();
    }
    if (registry.tag == 20) {
        entry.putZeros(8);
    } else {
        Bytes four = ids.bytes(4);
        std::ranges::reverse(four);
        entry.putBytes(four).putBytes(Bytes{0x22, 0x5C, 0xF1, 0x01});
    }
    // Eight bytes stand before the tag in both branches, which puts the tag at 8 and the value at
    // 12, as the 16-byte layout says.
    return entry.put<uint32_t>(registry.tag).put<uint32_t>(value).take();
}

// Pool strips.

void stripName(Bytes& strip, std::string_view prefix, int64_t number) {
    // Numbers count from 0 and names from 1, so number 4 with the prefix " Audio" gives " Audio
    // 5". The name is cut to the field's width, then padded with zeros so that nothing of a longer
    // old name stays behind.
    std::string name = fmt::format("{} {}", prefix, number + 1).substr(0, ChannelStrip::stripNameWidth);
    name.resize(ChannelStrip::stripNameWidth, '\0');
    std::copy(name.begin(), name.end(), strip.begin() + ChannelStrip::stripName);
}

// The listed strips, whose keys must be their positions.
Records listedStrips(const LogicProjectData& data) {
    Records strips;
    for (const auto& record : data.records)
        if (is(*record, Tag::strip) && isListed(*record)) strips.push_back(record);
    // The insertion works by adding to keys, which is right only if they run 0, 1, 2 and so on
    // without gaps. Keys 0, 1, 3 are refused at the third strip.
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
std::shared_ptr<LXRecord> poolTemplate(const Records& kindStrips, uint8_t kind) {
    // Each match overwrites the one before, so the last one remains. An all-zero identifier marks
    // a strip as free, and its copies are therefore free too.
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
void shiftStripsAfter(LogicProjectData& data, const Records& kindStrips, uint16_t key, int64_t count,
                      std::string_view prefix) {
    // Must run before the clones join the records, since their keys also lie above `key` and would
    // be shifted a second time. With key 10 and count 3, the strip of key 11 moves to 14 and
    // leaves 11 to 13 to the clones.
    for (const auto& strip : kindStrips) {
        if (lxGet16(strip->raw, ChannelStrip::stripKey.offset) <= key) continue;
        const int64_t moved = lxGet16(strip->raw, ChannelStrip::stripNumber.offset) + count;
        lxPut16(strip->raw, ChannelStrip::stripNumber.offset, moved);
        stripName(strip->raw, prefix, moved);
    }
    for (const auto& record : data.records) {
        // Slot records hold their strip's key at the same offset as the strip itself, so one pass
        // keeps the two in step.
        if ((is(*record, Tag::strip) || is(*record, Tag::slot)) && isListed(*record) &&
            lxGet16(record->raw, ChannelStrip::stripKey.offset) > key) {
            lxPut16(record->raw, ChannelStrip::stripKey.offset,
                    lxGet16(record->raw, ChannelStrip::stripKey.offset) + count);
        }
    }
    for (const auto& record : data.records) {
        if (!is(*record, Tag::object)) continue;
        const uint16_t objectKind = lxGet16(record->raw, Object::objectKind.offset);
        // The reference stands behind the object's name, so its offset grows with the padded
        // length of the name.
        const int64_t at = Object::stripRef.offset + paddedNameLength(record->raw);
        if ((objectKind != ObjectKind::channel && objectKind != ObjectKind::otherChannel) || at + 2 > size(*record))
            continue;
        const uint16_t stripRef = lxGet16(record->raw, at);
        // References count from 1, so the template of key 10 is reference 11 and stays. The first
        // to move is key + 2 = 12, which becomes 15 for a count of 3. 0xFFFF is left as it is.
        if (stripRef >= key + 2 && stripRef != 0xFFFF) lxPut16(record->raw, at, stripRef + count);
    }
}

void growStripList(Bytes& list, uint8_t kind, int64_t count) {
    lxPut16(list, StripList::stripCount.offset, lxGet16(list, StripList::stripCount.offset) + count);
    const int64_t kindAt = StripList::kindCount(kind).offset;
    lxPut16(list, kindAt, lxGet16(list, kindAt) + count);
    // The list holds one 32-bit word for each added strip. The payload length is set after the
    // words are appended, so that it covers them.
    for (int64_t i = 0; i < count; ++i) {
        const Bytes one = lxPack32(1);
        list.insert(list.end(), one.begin(), one.end());
    }
    setPayloadLength(list);
    lxPut32(list, 32, 0);
}

Records poolStripClones(const LXRecord& templateStrip, int64_t count, std::string_view prefix) {
    // Keys and numbers carry on from the template: with key 10 and number 7, the first clone gets
    // key 11, number 8 and a name ending in 9.
    const uint16_t key = lxGet16(templateStrip.raw, ChannelStrip::stripKey.offset);
    const uint16_t number = lxGet16(templateStrip.raw, ChannelStrip::stripNumber.offset);
    Records clones;
    for (int64_t l = 0; l < count; ++l) {
        Bytes bytes = templateStrip.raw;
        lxPut16(bytes, ChannelStrip::stripKey.offset, key + 1 + l);
        lxPut16(bytes, ChannelStrip::stripNumber.offset, number + 1 + l);
        stripName(bytes, prefix, number + 1 + l);
        // stamp() puts 0 in this byte when it gives a strip its identifier.
        bytes[ChannelStrip::slotNumber.offset] = 0xFF;
        clones.push_back(newRecord(Tag::strip, std::move(bytes)));
    }
    return clones;
}

// Strips for a new track.

std::optional<uint16_t> infraStripKey(const Records& records) {
    // Both sizes are accepted because growStrip241() replaces a strip of 221 bytes, so the key is
    // found before and after that step. The first match counts.
    for (const auto& record : records) {
        if (is(*record, Tag::strip) && isListed(*record) && (size(*record) == 221 || size(*record) == 241)) {
            return lxGet16(record->raw, ChannelStrip::stripKey.offset);
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::pair<int64_t, uint32_t>> songRegistryRows(const Bytes& song, int64_t start, int64_t stride,
                                                           int64_t tagOffset, int64_t valueOffset, uint32_t tag) {
    const auto read = [&](int64_t from) {
        std::vector<std::pair<int64_t, uint32_t>> rows;
        // An entry is read as soon as its tag and value lie inside the record, even if the rest of
        // its stride does not. The first other tag ends the rows.
        for (int64_t entry = from; entry + std::max(tagOffset, valueOffset) + 4 <= std::ssize(song) &&
                                   lxGet32(song, entry + tagOffset) == tag;
             entry += stride) {
            rows.emplace_back(entry, lxGet32(song, entry + valueOffset));
        }
        return rows;
    };
    auto rows = read(start);
    // One row at `start` is enough here. Only when there is none does the scan look elsewhere, and
    // it then asks for at least six entries in a row.
    if (!rows.empty() || std::ssize(song) < stride) return rows;
    const auto run = registryScan(song, stride, tagOffset, tag);
    return run ? read(run->first) : rows;
}

// Adds `extra` entries at the end of each of the four registries. The record must reach at least
// 7704 bytes, so that the key can be read.
Bytes growSongRegistries(const Bytes& song, int64_t extra, LogicIdGen& ids) {
    if (std::ssize(song) < registryKey + 4)
        throw ConversionError("gnoS record too short for its registries", "LogicWriterSynth-180");
    const Bytes key(song.begin() + registryKey, song.begin() + registryKey + 4);
    // The later registries first, so that inserting entries never moves a registry still to come.
    const std::vector<RegistryRun> runs =
        stableSorted(registryRuns(song), [](const RegistryRun& a, const RegistryRun& b) { return a.start > b.start; });
    Bytes out = song;
    // The offsets in `run` were measured in the unchanged song and stay valid only in this
    // back-to-front order. The random bytes are drawn in the same order.
    for (const RegistryRun& run : runs) {
        Bytes entries;
        for (int64_t j = 1; j <= extra; ++j) {
            // Values go on in steps of 4: after a last value of 400, two new entries get 404 and
            // 408.
            const Bytes entry = registryEntry(run.registry, run.last + static_cast<uint32_t>(4 * j), key, ids);
            entries.insert(entries.end(), entry.begin(), entry.end());
        }
        out.insert(out.begin() + run.start + run.count * run.registry.stride, entries.begin(), entries.end());
    }
    // The Song record keeps its size, as in every real project: the entries take the room of the zero bytes it ends
    // with, where it has them.
    const auto zeros = std::find_if(out.rbegin(), out.rend(), [](uint8_t byte) { return byte != 0; }) - out.rbegin();
    // Never cuts more than was added. Two extra entries add 2 * (24 + 24 + 16 + 16) = 160 bytes;
    // with 50 zeros at the end, 50 are dropped and the record grows by 110.
    out.resize(out.size() - size_t(std::min<int64_t>(zeros, std::ssize(out) - std::ssize(song))));
    setPayloadLength(out);
    return out;
}

void growPoolIfNeeded(LogicProjectData& data, int64_t wanted, int64_t instruments, int64_t audio, LogicIdGen& ids) {
    LXRecord& song = songOf(data);
    // Only the registry with stride 24 and tag 20 is counted, but the shortage found here
    // lengthens all four by the same number.
    const int64_t rows = std::ssize(songRegistryRows(song.raw, firstRegistry, 24, 0, 4, 20));
    const int64_t missing = wanted - rows;
    int64_t freeAudio = 0, freeInstruments = 0;
    for (const auto& record : data.records) {
        if (!isFreeStrip(*record)) continue;
        if (!hasInstrumentMark(record->raw)) ++freeAudio;
        if (hasInstrumentMark(record->raw) && size(*record) == poolStripSize) ++freeInstruments;
    }
    const int64_t audioShort = audio - freeAudio, instShort = instruments - freeInstruments;
    if (missing <= 0 && audioShort <= 0 && instShort <= 0) return;
    if (missing > 0) song.raw = growSongRegistries(song.raw, missing, ids);
    // A surplus gives a negative shortage, which is raised to 0 and inserts nothing. The second
    // call reads the strips afresh and so sees the keys the first one moved.
    insertPoolStrips(data, StripKind::audio, std::max<int64_t>(audioShort, 0), " Audio");
    insertPoolStrips(data, StripKind::instrument, std::max<int64_t>(instShort, 0), " Inst");
}

// Adds `count` copies behind the kind's last free strip and returns how many were added. The key
// check and the searches for header and template come before the first change, so a refusal by
// them leaves the records untouched.
int64_t insertPoolStrips(LogicProjectData& data, uint8_t kind, int64_t count, std::string_view prefix) {
    if (count < 1) return 0;
    const Records strips = listedStrips(data);
    const std::shared_ptr<LXRecord> header = stripListHeader(data);
    Records kindStrips;
    for (const auto& strip : strips)
        if (size(*strip) > 48 && strip->raw[ChannelStrip::stripKind.offset] == kind) kindStrips.push_back(strip);
    const std::shared_ptr<LXRecord> templateStrip = poolTemplate(kindStrips, kind);
    const Records clones = poolStripClones(*templateStrip, count, prefix);
    shiftStripsAfter(data, kindStrips, lxGet16(templateStrip->raw, ChannelStrip::stripKey.offset), count, prefix);
    growStripList(header->raw, kind, count);
    // The clones go behind the slot records that follow the template, so those slots stay next to
    // their strip and the record order still matches the keys.
    size_t at = *indexOf(data.records, templateStrip.get()) + 1;
    while (at < data.records.size() && is(*data.records[at], Tag::slot)) ++at;
    data.records.insert(data.records.begin() + static_cast<int64_t>(at), clones.begin(), clones.end());
    return count;
}

// A nonzero identifier takes the strip out of the pool, as poolTemplate() accepts only zero ones.
// All of `id` is copied, so it must fit the 16-byte field.
void stamp(LXRecord& strip, const Bytes& id) {
    strip.raw[ChannelStrip::stampFlagA.offset] = 1;
    strip.raw[ChannelStrip::stampFlagB.offset] = 1;
    strip.raw[ChannelStrip::slotNumber.offset] = 0;
    std::ranges::copy(id, strip.raw.begin() + ChannelStrip::stripUuid);
}

Bytes rekey(Bytes bytes, std::optional<uint16_t> key) {
    // Records that are too short or belong to another list keep their key, as do all records when
    // no key is given.
    if (key && std::ssize(bytes) >= 16 && lxGet32(bytes, RecordHeader::headerRef.offset) == ChannelStrip::mainList) {
        lxPut16(bytes, ChannelStrip::stripKey.offset, *key);
    }
    return bytes;
}

void growStrip241(LogicProjectData& data, const Bytes& strip241) {
    if (std::ssize(strip241) < ChannelStrip::stripName + ChannelStrip::stripNameWidth) return;
    for (auto& record : data.records) {
        if (!is(*record, Tag::strip) || size(*record) != 221) continue;
        // The replacement keeps the key, number and name of the old strip, so references to it
        // still hold. Only the first strip of 221 bytes is replaced, and by a new record: a
        // pointer taken earlier still shows the old one.
        Bytes bytes = rekey(strip241, lxGet16(record->raw, ChannelStrip::stripKey.offset));
        std::copy_n(record->raw.begin() + ChannelStrip::stripNumber.offset, 2,
                    bytes.begin() + ChannelStrip::stripNumber.offset);
        std::copy_n(record->raw.begin() + ChannelStrip::stripName, ChannelStrip::stripNameWidth,
                    bytes.begin() + ChannelStrip::stripName);
        record = newRecord(Tag::strip, std::move(bytes));
        return;
    }
}

void insertSlotsAndTrio(LogicProjectData& data, const std::vector<Bytes>& ucua, const std::vector<TaggedBlob>& trio) {
    // After the last slot record, or the last strip where the project has no slot yet.
    const LXRecord* last = nullptr;
    const LXRecord* lastStrip = nullptr;
    for (const auto& record : data.records) {
        if (is(*record, Tag::slot)) last = record.get();
        if (is(*record, Tag::strip)) lastStrip = record.get();
    }
    if (!last) last = lastStrip;
    if (!last && !ucua.empty()) throw ConversionError("no UCuA record", "LogicWriterSynth-490");
    const auto key = infraStripKey(data.records);
    // Without any slot or strip the position 0 is never used, because `ucua` is then empty.
    size_t at = last ? *indexOf(data.records, last) + 1 : 0;
    for (const Bytes& blob : ucua) {
        data.records.insert(data.records.begin() + static_cast<int64_t>(at++), newRecord(Tag::slot, rekey(blob, key)));
    }
    // Searched only after the slots are in, since their insertion can move this index. The last
    // such record wins, and the trio goes directly before it in the given order.
    std::optional<size_t> drummer;
    for (size_t i = 0; i < data.records.size(); ++i)
        if (is(*data.records[i], Tag::drummer)) drummer = i;
    if (!drummer) throw ConversionError("no MneG record", "LogicWriterSynth-493");
    Records entries;
    for (const auto& [tag, bytes] : trio) entries.push_back(newRecord(tag, bytes));
    data.records.insert(data.records.begin() + static_cast<int64_t>(*drummer), entries.begin(), entries.end());
}

Bytes setStripStereo(Bytes strip, bool stereo) {
    if (std::ssize(strip) < ChannelStrip::mixerSize) return strip;
    // Three fields tell mono from stereo and must agree. Only the bit of value 4 changes in this
    // one: 0x03 becomes 0x07 for stereo and 0x03 again for mono.
    uint8_t& bits = strip[ChannelStrip::stereoBits.offset];
    bits = stereo ? (bits | 4) : (bits & ~4);
    strip[ChannelStrip::stereoFlag.offset] = stereo ? 1 : 0;
    strip[ChannelStrip::channelCount.offset] = stereo ? 2 : 1;
    return strip;
}

}  // namespace LogicSynth
}  // namespace trell::Logic

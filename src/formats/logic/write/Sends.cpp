/*
 * Edits the mixer records of a loaded project in place: it adds Aux strips, routes tracks to
 * outputs and writes their send slots. Strips are found either by walking the main strip group or
 * by written track name, and a track without a strip costs a warning rather than the export. An
 * added strip takes its key, list entry and position together, because stripListOK checks them
 * against each other. Sends are gathered per track first and placed among the records in one go at
 * the end.
 */
#include "formats/logic/write/Sends.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "base/ConversionError.h"
#include "formats/logic/format/Records.h"
#include "formats/logic/write/RecordBytes.h"
#include "formats/logic/write/TrackNames.h"
#include "model/LogicTaper.h"

namespace trell::Logic::LogicExtras {
namespace {

namespace List {
inline constexpr int64_t stripCount = 62, auxCount = 68, words = 168;
}  // namespace List

constexpr int64_t lastStripSize = 50, fullStripSize = 188;

}  // namespace

// A record shorter than 12 bytes yields 0 instead of a read past its end.
uint32_t groupWord(const LXRecord& record) {
    return std::ssize(record.raw) >= 12 ? RecordView(record.raw).get(RecordHeader::headerRef) : 0;
}
bool inGroup(const LXRecord& record, std::string_view tag) {
    return record.tag == tag && groupWord(record) == ChannelStrip::mainList;
}
std::vector<RecordPtr> groupStrips(const LogicProjectData& data) {
    std::vector<RecordPtr> strips;
    for (const auto& record : data.records)
        if (inGroup(*record, Tag::strip) && std::ssize(record->raw) >= RecordHeader::size) strips.push_back(record);
    return strips;
}
RecordPtr stripList(const LogicProjectData& data) {
    for (const auto& record : data.records)
        if (inGroup(*record, Tag::stripList)) return record;
    return nullptr;
}
namespace {
uint8_t kindOf(const LXRecord& strip) { return StripView(strip.raw).kind(); }
bool isAux(const LXRecord& record) {
    return std::ssize(record.raw) >= fullStripSize && kindOf(record) == StripKind::aux;
}
}  // namespace

bool isFreeAux(const LXRecord& record) {
    return isAux(record) && record.raw[ChannelStrip::stereoFlag.offset] == 0 &&
           record.raw[ChannelStrip::slotNumber.offset] == 0xFF && record.raw[ChannelStrip::inputSelHigh.offset] == 0xFF;
}

// Every strip and slot record of the group after key `after` moves up by one, and so do the objects' references to
// the strips after it.
void makeRoomAfter(LogicProjectData& data, int64_t after) {
    for (const auto& record : data.records) {
        // Slot records carry the key of their strip, so they must shift with it or they would
        // belong to its neighbour.
        if ((inGroup(*record, Tag::strip) || inGroup(*record, Tag::slot)) &&
            std::ssize(record->raw) >= RecordHeader::size) {
            const int64_t key = recordStripKey(*record);
            if (key > after) lxPut16(record->raw, ChannelStrip::stripKey.offset, key + 1);
        }
        if (record->tag != Tag::object || std::ssize(record->raw) <= Object::name) continue;
        const ObjectView object(record->raw);
        const int64_t at = Object::stripRef.offset + object.shift();
        if (!object.linksStrip() || at + 2 > std::ssize(record->raw)) continue;
        const int64_t ref = object.stripRef();
        // References count one higher than keys. With `after` 5, the strip with key 6 becomes 7
        // and a reference of 7 becomes 8, while a reference of 6, to strip 5 itself, stays. 0xFFFF
        // is left as it is.
        if (ref >= after + 2 && ref != 0xFFFF) lxPut16(record->raw, at, ref + 1);
    }
}

void addToStripList(LXRecord& list, int64_t countAt) {
    // The counter and the four-byte entry appended below go together: stripListOK expects 168
    // bytes plus 4 for each counted strip, so a list that counts 9 strips is 204 bytes long.
    lxPut16(list.raw, List::stripCount, RecordView(list.raw).get(Field<uint16_t>{List::stripCount}) + 1);
    lxPut16(list.raw, countAt, RecordView(list.raw).get(Field<uint16_t>{countAt}) + 1);
    const Bytes one = lxPack32(1);
    list.raw.insert(list.raw.end(), one.begin(), one.end());
    setPayload(list, Bytes(list.raw.begin() + RecordHeader::size, list.raw.end()));
}

// After `strip` and the slot records that directly follow it.
void insertAfterStrip(LogicProjectData& data, const RecordPtr& strip, RecordPtr added) {
    // Looked up by pointer, so `strip` must be the very record the project holds, not a copy of
    // it.
    auto at = std::ranges::find(data.records, strip);
    if (at != data.records.end()) {
        ++at;
        while (at != data.records.end() && (*at)->tag == Tag::slot) ++at;
    }
    data.records.insert(at, std::move(added));
}

void setStripName(Bytes& strip, std::string_view name) {
    // Cleared first, so that no tail of a longer former name remains. A name that fills the field
    // leaves no NUL behind it.
    std::fill_n(strip.begin() + ChannelStrip::stripName, ChannelStrip::stripNameWidth, uint8_t{0});
    std::copy_n(name.begin(), std::min<size_t>(name.size(), ChannelStrip::stripNameWidth),
                strip.begin() + ChannelStrip::stripName);
}

// Keys must run 0, 1, 2 and so on in record order, and the last strip must be the short 50-byte
// one. The list counts one strip fewer than the group holds: 10 strips need a count of 9.
// growAuxStrips relies on this before it starts and checks it again afterwards.
bool stripListOK(const LogicProjectData& data) {
    const auto strips = groupStrips(data);
    const RecordPtr list = stripList(data);
    const int64_t n = std::ssize(strips);
    if (n < 1 || !list || std::ssize(list->raw) < List::words) return false;
    for (int64_t k = 0; k < n; ++k)
        if (recordStripKey(*strips[size_t(k)]) != k) return false;
    if (std::ssize(strips.back()->raw) != lastStripSize) return false;
    return RecordView(list->raw).get(Field<uint16_t>{List::stripCount}) == n - 1 &&
           std::ssize(list->raw) == List::words + 4 * (n - 1);
}

IoLayout ioLayout(const LogicProjectData& data) {
    int64_t outputs = 0, inputs = 0;
    for (const RecordPtr& strip : groupStrips(data)) {
        if (std::ssize(strip->raw) <= ChannelStrip::stripKind.offset) continue;
        outputs += kindOf(*strip) == StripKind::output;
        inputs += kindOf(*strip) == StripKind::input;
    }
    // Without any Output strip 34 is assumed, while a missing Input strip simply counts as 0.
    return {outputs == 0 ? 34 : outputs, inputs};
}

// Adds each strip behind the Aux strip with the highest key, as a copy of a free one. The result
// is either 0, with nothing changed, or the full `count`; an inconsistent list at the end throws.
int64_t growAuxStrips(LogicProjectData& data, int64_t count) {
    if (count <= 0 || !stripListOK(data)) return 0;
    const RecordPtr list = stripList(data);
    const auto strips = groupStrips(data);
    const auto model = std::ranges::find_if(strips, [](const RecordPtr& strip) { return isFreeAux(*strip); });
    if (model == strips.end()) return 0;
    const Bytes blank = (*model)->raw;
    for (int64_t added = 0; added < count; ++added) {
        RecordPtr last;
        int64_t auxes = 0;
        // Gathered afresh each round, since the strip added in the round before is now an Aux as
        // well. `last` is always found, because the model is itself an Aux of this group.
        for (const RecordPtr& strip : groupStrips(data)) {
            if (!isAux(*strip)) continue;
            ++auxes;
            if (!last || recordStripKey(*strip) > recordStripKey(*last)) last = strip;
        }
        const int64_t after = recordStripKey(*last);
        auto strip = std::make_shared<LXRecord>(LXRecord{std::string(Tag::strip), blank});
        // Numbers start at 0 and names at 1: with three Aux strips present, the new one gets
        // number 3 and the name " Aux 4".
        lxPut16(strip->raw, ChannelStrip::stripNumber.offset, auxes);
        setStripName(strip->raw, fmt::format(" Aux {}", auxes + 1));
        const int64_t id = StripView(strip->raw).uuidOffset();
        // The copy must not share the model's identifier. Both ends are clamped to the record's
        // size, so a record that ends early is not overrun.
        std::fill(strip->raw.begin() + std::min<int64_t>(id, std::ssize(strip->raw)),
                  strip->raw.begin() + std::min<int64_t>(id + ChannelStrip::uuidSize, std::ssize(strip->raw)),
                  uint8_t{0});
        lxPut32(strip->raw, 12, 0);
        // The key after + 1 has to be vacated before the new strip takes it. The new strip is not
        // in the project yet, so it is not shifted along with the others.
        makeRoomAfter(data, after);
        lxPut16(strip->raw, ChannelStrip::stripKey.offset, after + 1);
        addToStripList(*list, List::auxCount);
        insertAfterStrip(data, last, strip);
    }
    if (!stripListOK(data)) {
        throw ConversionError("growAuxStrips: strip list inconsistent after insert", "LogicWriterExtras-695");
    }
    return count;
}

// `code` is the send's position on the strip and goes both into the slot header and into the index
// field. The room for the payload is made before any field is written, since the fields lie beyond
// the header.
LXRecord sendRecord(uint8_t version, const LXRecord& strip, int64_t code, double gain, SendMode mode,
                    int64_t destination) {
    LXRecord record{std::string(Tag::slot), slotHeader(version, strip, code)};
    payloadRoom(record, SendSlot::size - RecordHeader::size);
    Bytes& raw = record.raw;
    // The lead word depends on the version byte that follows the tag in the header just made.
    lxPut32(raw, SendSlot::leadWord.offset, byVersion(SendSlot::leadOfVersion, raw[RecordHeader::tagSize]));
    lxPut16(raw, SendSlot::index.offset, code);
    lxPut16(raw, Slot::slotKind.offset, Slot::sendKind);
    lxPut16(raw, Slot::slotClass.offset, Slot::slotClassValue);
    const uint32_t level = LogicTaper::fixed(gain);
    // A mode that is neither postPan nor pre leaves both flags at 0.
    raw[SendSlot::sendPostPan.offset] = mode == SendMode::postPan ? 1 : 0;
    // The level is stored twice, whole in sendLevel and here by its top byte alone: a level of
    // 0x12345678 puts 0x12 here.
    raw[SendSlot::levelTop.offset] = static_cast<uint8_t>(level >> 24);
    raw[SendSlot::sendPre.offset] = mode == SendMode::pre ? 1 : 0;
    lxPut16(raw, SendSlot::sendDest.offset, destination);
    lxPut32(raw, SendSlot::sendLevel.offset, level);
    return record;
}

int64_t setOutputs(LogicProjectData& data, const std::vector<std::pair<std::string, int64_t>>& outputs,
                   const Warn& warn) {
    if (outputs.empty()) return 0;
    // The stored selector is shifted by half the output count: with 34 outputs, bus 2 is written
    // as 19.
    const int64_t half = ioLayout(data).outputs / 2;
    const auto byName = stripsByTrackName(data);
    int64_t changed = 0;
    for (const auto& [name, bus] : outputs) {
        // Strips are keyed by the name as it was written, so the caller's name goes through the
        // same conversion first.
        const auto found = byName.find(writtenTrackName(name));
        if (found == byName.end()) {
            warn(fmt::format("output: no channel strip found for track '{}'", name));
            continue;
        }
        found->second->raw[ChannelStrip::outputSel.offset] = lxByte(bus + half);
        ++changed;
    }
    return changed;
}

namespace {

// What every send of the project shares: the slots' version, the number its buses start at, and its Bus strips.
struct SendFacts {
    uint8_t version;
    int64_t outputs;
    std::set<int64_t> buses;
};

// The bus numbers collected here count from 0, like SendSpec::bus, so writeSends can compare them
// directly.
SendFacts sendFacts(const LogicProjectData& data) {
    SendFacts facts{slotVersion(data), ioLayout(data).outputs, {}};
    for (const RecordPtr& strip : groupStrips(data)) {
        if (std::ssize(strip->raw) <= ChannelStrip::stripNumber.offset + 1) continue;
        const StripView view(strip->raw);
        if (view.kind() == StripKind::bus) facts.buses.insert(view.number());
    }
    return facts;
}

// One track's send records, in the order of its sends, to be placed among the strip's slot records: their number.
int64_t writeSends(const RecordPtr& strip, const std::string& name, const std::vector<SendSpec>& list,
                   const SendFacts& facts, const SlotLayout& layout, SlotPlacement& placement, const Warn& warn) {
    std::vector<RecordPtr> made;
    std::set<int64_t> codes;
    for (size_t k = 0; k < list.size(); ++k) {
        const SendSpec& send = list[k];
        // A skipped send still uses up its position. If the second of three sends has no Bus
        // strip, the codes written are 0 and 2, and the strip's flags are set for just those.
        if (!facts.buses.contains(send.bus)) {
            warn(fmt::format("send on '{}' to Bus {} not written: no Bus strip", name, send.bus + 1));
            continue;
        }
        made.push_back(std::make_shared<LXRecord>(sendRecord(facts.version, *strip, int64_t(k), send.gain, send.mode,
                                                             SendSlot::destinationOf(send.bus, facts.outputs))));
        codes.insert(int64_t(k));
    }
    // Nothing has touched the strip so far, so a track whose sends were all skipped keeps it
    // unchanged.
    if (made.empty()) return 0;
    // The array is expanded before the flags are set, so that each flag lands in the final layout.
    expandStripPluginArray(*strip, layout.inserts, layout.tail);
    for (const int64_t code : codes) setFlag(*strip, code, true);
    // Taken before the move below empties `made`.
    const int64_t count = std::ssize(made);
    placement.add(strip, std::move(made));
    return count;
}

}  // namespace

int64_t addSends(LogicProjectData& data, const std::vector<std::pair<std::string, std::vector<SendSpec>>>& sends,
                 const Warn& warn) {
    std::vector<std::pair<std::string, std::vector<SendSpec>>> kept;
    for (const auto& track : sends)
        if (!track.second.empty()) kept.push_back(track);
    if (kept.empty()) return 0;
    // One more than the longest send list, counting sends that may be skipped later: tracks with 3
    // and 5 sends give 6.
    int64_t wanted = 1;
    for (const auto& track : kept) wanted = std::max<int64_t>(wanted, 1 + std::ssize(track.second));
    const auto strips = fullStrips(data);
    const int64_t current = strips.empty() ? 0 : StripView(strips.front()->raw).insertBase();
    // A base of 0 suffices for one send per track, where `wanted` is 2. Any other base must reach
    // `wanted`, or the slots are grown.
    if ((current != 0 && current < wanted) || (current == 0 && wanted > 2)) growSendSlots(data, wanted);

    // These three are read after the slots have grown, so that they describe the strips as they
    // now stand.
    const auto byName = stripsByTrackName(data);
    const SlotLayout layout = pluginSlotLayout(data);
    const SendFacts facts = sendFacts(data);
    SlotPlacement placement;
    int64_t total = 0;
    for (const auto& [name, list] : kept) {
        const auto found = byName.find(writtenTrackName(name));
        if (found == byName.end()) {
            warn(fmt::format("sends: no channel strip found for track '{}'", name));
            continue;
        }
        total += writeSends(found->second, name, list, facts, layout, placement, warn);
    }
    // Records are inserted once for all tracks, after the last strip has been looked up and
    // changed.
    placement.place(data);
    return total;
}

}  // namespace trell::Logic::LogicExtras

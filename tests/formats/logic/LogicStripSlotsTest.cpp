/*
 * Builds small Logic projects in memory from hand-made, mostly zeroed records, runs the strip,
 * send, output and stack writers on them, and checks the resulting bytes at fixed offsets. The
 * helper functions each make one kind of record with its header filled in, and one of them
 * assembles these into a mixer that most of the tests start from. Records are held by shared
 * pointer, so a test can keep one and find it again after a writer has moved, grown or dropped
 * records in the project's list. Many checks index that list directly, so they depend on the order
 * in which the helpers and the tests add records.
 */
#include <fmt/format.h>

#include "base/ByteWriter.h"
#include "formats/logic/format/Records.h"
#include "formats/logic/write/RecordBytes.h"
#include "formats/logic/write/Sends.h"
#include "formats/logic/write/Stacks.h"
#include "support/Testing.h"

namespace trell {
namespace {

using namespace Logic;
using namespace Logic::LogicExtras;

// The default header word, carried by the strips, slots and strip list made below. Objects and
// arrange rows pass a different word of their own.
constexpr uint32_t group = ChannelStrip::mainList;

// The size counts the header, so it must be at least the header's size; the stored payload length
// is what remains. A 60-byte slot with its 36-byte header stores 24.
RecordPtr record(std::string_view tag, int64_t size, uint32_t word = group) {
    auto made = std::make_shared<LXRecord>(LXRecord{std::string(tag), Bytes(size_t(size), 0)});
    std::ranges::copy(tag, made->raw.begin());
    lxPut32(made->raw, RecordHeader::headerRef.offset, word);
    lxPut32(made->raw, RecordHeader::payloadLength.offset, size - RecordHeader::size);
    return made;
}

// Below 188 bytes only the key is written, because the later fields belong to the long form. The
// mixer uses this for its 50-byte last strip.
RecordPtr strip(int64_t key, uint8_t kind, int64_t number = 0, int64_t size = 205) {
    RecordPtr made = record(Tag::strip, size);
    lxPut16(made->raw, ChannelStrip::stripKey.offset, key);
    if (size < 188) return made;
    lxPut32(made->raw, ChannelStrip::stripClass.offset, 1);
    made->raw[ChannelStrip::stripKind.offset] = kind;
    lxPut16(made->raw, ChannelStrip::stripNumber.offset, number);
    // The send test expects this value at the same offset of the slot record written for the
    // strip.
    lxPut16(made->raw, 46, 0x1235);
    return made;
}

// A free Aux is one whose slot number and high input selector byte are both 0xFF; a plain strip
// leaves them zero.
RecordPtr freeAux(int64_t key, int64_t number) {
    RecordPtr made = strip(key, StripKind::aux, number);
    made->raw[ChannelStrip::slotNumber.offset] = 0xFF;
    made->raw[ChannelStrip::inputSelHigh.offset] = 0xFF;
    return made;
}

// The key ties the slot to its strip and the code gives its place among that strip's slots. The
// variant in byte 4 matters to the writers: new sends take it over from the slots already in the
// project.
RecordPtr slot(int64_t key, int64_t code, uint8_t variant = 5) {
    RecordPtr made = record(Tag::slot, 60);
    made->raw[4] = variant;
    lxPut16(made->raw, Slot::stripKey.offset, key);
    lxPut16(made->raw, Slot::code.offset, code);
    return made;
}

// A channel object whose strip reference is `ref`.
RecordPtr object(std::string_view name, int64_t ref) {
    // The name field is rounded up to an even length and the strip reference follows it, so the
    // reference moves with the name: "Lead" takes 4 bytes, "Early" takes 6. The reference is the
    // strip key plus one, and 0 means no strip.
    const int64_t padded = int64_t(name.size() + 1) / 2 * 2;
    RecordPtr made = record(Tag::object, Object::name + padded + 2, 0x10000);
    lxPut16(made->raw, Object::objectKind.offset, ObjectKind::channel);
    lxPut16(made->raw, Object::nameLength.offset, std::ssize(name));
    std::ranges::copy(name, made->raw.begin() + Object::name);
    lxPut16(made->raw, Object::name + padded, ref);
    return made;
}

RecordPtr stripListOf(int64_t strips) {
    // The list stores the strip count less one and grows by 4 bytes per strip after the first. For
    // five strips that is 168 + 16 = 184 bytes, with 4 at offset 62.
    RecordPtr made = record(Tag::stripList, 168 + 4 * (strips - 1));
    lxPut16(made->raw, 62, strips - 1);
    return made;
}

// Offsets here count from the start of the record, header included.
uint16_t u16At(const RecordPtr& r, int64_t at) { return RecordView(r->raw).get(Field<uint16_t>{at}); }
uint32_t u32At(const RecordPtr& r, int64_t at) { return RecordView(r->raw).get(Field<uint32_t>{at}); }

// Strips 0-4: audio, audio, Bus 0, Aux (free), and the 50-byte last strip; objects "Lead" and "Bass" on strips 0, 1.
LogicProjectData mixerProject() {
    LogicProjectData data;
    data.rootHeader.assign(magic.begin(), magic.end());
    data.rootHeader.resize(RootHeader::size);
    // Positions matter to the tests: the slot at 0 belongs to key 9, which no strip has, the
    // strips fill 1 to 5, the strip list is at 6 and the objects are at 7 and 8.
    data.records = {slot(9, 0),
                    strip(0, StripKind::audio),
                    strip(1, StripKind::audio),
                    strip(2, StripKind::bus, 0),
                    freeAux(3, 0),
                    strip(4, 0, 0, 50),
                    stripListOf(5),
                    object("Lead", 1),
                    object("Bass", 2)};
    return data;
}

TEST(LogicStripSlots, FlagArrayAndSlotCounts) {
    LogicProjectData data = mixerProject();
    data.records.push_back(strip(5, 0xFF, 1));  // no channel strip, whatever its number
    const auto strips = fullStrips(data);
    // Keys 0 to 3 remain: the 50-byte strip and the one of kind 0xFF are not counted as full.
    ASSERT_EQ(strips.size(), 4U);
    // Unextended, variant 5: the tail is 7 + 2 + 2 - 2.
    const SlotLayout layout = pluginSlotLayout(data);
    EXPECT_EQ(layout.inserts, 2);
    EXPECT_EQ(layout.tail, 9);

    LXRecord& lead = *strips[0];
    // Marks the start of the identifier that closes an unextended strip, so that its move can be
    // seen.
    lxPut32(lead.raw, 189, 0xABCD);
    expandStripPluginArray(lead, layout.inserts, layout.tail);
    // 2 inserts and a tail of 9 make 11 flags of 4 bytes, hence 44 more.
    EXPECT_EQ(lead.raw.size(), 205U + 44);
    EXPECT_EQ(u32At(strips[0], 189 + 44), 0xABCDU);  // the identifier moved behind the array
    EXPECT_EQ(u32At(strips[0], 28), 205U + 44 - 36);
    // Extending an extended strip must change nothing; a second insertion would give 205 + 88
    // bytes.
    expandStripPluginArray(lead, layout.inserts, layout.tail);
    EXPECT_EQ(lead.raw.size(), 205U + 44);
    // The strip has 5 flags before the extension and 16 after it, so 15 is the last valid code.
    // Its flag lies at 168 + 4 * 15 = 228.
    EXPECT_NO_THROW(setFlag(lead, 5 + 11 - 1, true));
    EXPECT_EQ(u32At(strips[0], 168 + 4 * 15), 1U);
    EXPECT_EQ(errorOf([&] { setFlag(lead, 5 + 11, true); }), "plug-in code 16 outside strip flag array");
    EXPECT_FALSE(errorOf([&] { setFlag(lead, -1, true); }).empty());

    // Three more inserts: every strip's count, only the extended strip grows, and codes from s + a move.
    data.records.push_back(slot(1, 4));
    data.records.push_back(slot(1, 3));
    // Going from 2 to 5 inserts adds three flags, or 12 bytes, to the extended strip, and its byte
    // 62 goes from 11 to 14. Code 4 moves up by the same three to 7, while code 3 lies below the
    // insertion point and stays.
    bumpPluginSlots(data, 5);
    EXPECT_EQ(u16At(strips[1], 66), 5);
    EXPECT_EQ(strips[1]->raw.size(), 205U);
    EXPECT_EQ(lead.raw.size(), 205U + 44 + 12);
    EXPECT_EQ(lead.raw[62], 14);
    EXPECT_EQ(slotCode(*data.records.end()[-2]), 7);
    EXPECT_EQ(slotCode(*data.records.end()[-1]), 3);
    EXPECT_EQ(pluginSlotLayout(data).tail, 9);
    // The count is stored in 16 bits, which end at 65535.
    EXPECT_FALSE(errorOf([&] { bumpPluginSlots(data, 70000); }).empty());
}

// Without strips to learn from, the layout is the one that the first strip extended with it then holds.
TEST(LogicStripSlots, AProjectWithoutStripsLaysOutWhatItsFirstStripHolds) {
    LogicProjectData data;
    // Taken while the project is still empty, so that it can be compared with what is read back
    // from the strip later.
    const SlotLayout planned = pluginSlotLayout(data);
    EXPECT_NO_THROW(growSendSlots(data, 2));
    const RecordPtr first = strip(0, StripKind::audio);
    lxPut16(first->raw, ChannelStrip::pluginSlots.offset, planned.inserts);
    expandStripPluginArray(*first, planned.inserts, planned.tail);
    data.records.push_back(first);
    const SlotLayout held = pluginSlotLayout(data);
    EXPECT_EQ(std::pair(held.inserts, held.tail), std::pair(planned.inserts, planned.tail));
    EXPECT_EQ(first->raw.size(), 205 + 4 * (planned.inserts + planned.tail));
    bumpPluginSlots(data, planned.inserts + 1);  // the strip is one that the layout counts
    EXPECT_EQ(pluginSlotLayout(data).inserts, planned.inserts + 1);
}

TEST(LogicStripSlots, IdentifiersAreVersionOneAndRiseInTime) {
    // The two calls run in this order, so the second must have the later time even if the clock
    // has not ticked between them.
    const Bytes first = uuidBytes(), second = uuidBytes();
    // A version 1 identifier stores its time with the low part first, so comparing raw bytes would
    // not give time order. This puts the high part (bytes 6 and 7, without the version digit)
    // first, then the middle (4 and 5), then the low part (0 to 3).
    const auto stamp = [](const Bytes& id) {
        return uint64_t(id[6] & 0x0F) << 56 | uint64_t(id[7]) << 48 | uint64_t(id[4]) << 40 | uint64_t(id[5]) << 32 |
               uint64_t(id[0]) << 24 | uint64_t(id[1]) << 16 | uint64_t(id[2]) << 8 | id[3];
    };
    EXPECT_GT(stamp(second), stamp(first));
    EXPECT_EQ(first[6] >> 4, 1);
    EXPECT_EQ(first[8] & 0xC0, 0x80);
    // The multicast bit in the node part marks it as not being a real network card's address.
    EXPECT_EQ(first[10] & 1, 1);
    // Clock sequence and node are the same for both identifiers, so only the time tells them
    // apart.
    EXPECT_TRUE(std::equal(first.begin() + 8, first.end(), second.begin() + 8));
}

TEST(LogicStripSlots, TheFirstObjectOfANameDecides) {
    LogicProjectData data = mixerProject();
    // The first "Keys" refers to no strip, and the second must not stand in for it even though its
    // reference is valid. "Far" names a key that does not exist, so it gets no entry either.
    data.records.push_back(object("Keys", 0));
    data.records.push_back(object("Keys", 1));
    data.records.push_back(object("Far", 99));
    const auto byName = stripsByTrackName(data);
    EXPECT_EQ(byName.size(), 2U);
    EXPECT_EQ(byName.at("Bass"), data.records[2]);
    EXPECT_FALSE(byName.contains("Keys"));
}

TEST(LogicSends, StripListAuxStripsAndNumbering) {
    LogicProjectData data = mixerProject();
    EXPECT_TRUE(stripListOK(data));
    EXPECT_EQ(ioLayout(data).outputs, 34);
    EXPECT_EQ(ioLayout(data).inputs, 0) << "an Aux's input is then its bus";

    data.records.push_back(object("Late", 5));
    data.records.push_back(object("Early", 4));
    // The new Aux strips go in before the short last strip, whose key rises from 4 to 6.
    // References to it must follow, so "Late" goes from 5 to 7, while "Early" refers to key 3 and
    // keeps its 4.
    ASSERT_EQ(growAuxStrips(data, 2), 2);
    EXPECT_TRUE(stripListOK(data));
    std::vector<std::pair<int, int>> keys;
    for (const auto& r : data.records)
        if (r->tag == Tag::strip) keys.emplace_back(u16At(r, 14), r->raw.size() > 50 ? u16At(r, 42) : -1);
    EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 2}, {6, -1}}));
    EXPECT_EQ(StripView(data.records[5]->raw).name(), " Aux 2");
    EXPECT_EQ(u16At(data.records[11], 196 + 4), 7);  // referred to the last strip, which moved
    EXPECT_EQ(u16At(data.records[12], 196 + 6), 4);
    EXPECT_EQ(u16At(data.records[8], 68), 2);

    LogicProjectData bad = mixerProject();
    // One extra byte makes the last strip 51 bytes long; the strip list check then fails and
    // growing adds nothing.
    bad.records[5]->raw.push_back(0);
    EXPECT_FALSE(stripListOK(bad));
    EXPECT_EQ(growAuxStrips(bad, 1), 0);

    std::vector<std::string> warnings;
    const Warn warn = [&](std::string text) { warnings.push_back(std::move(text)); };
    EXPECT_EQ(setOutputs(data, {{"Lead", 0}, {"Nobody", 1}}, warn), 1);
    // The stored byte is the output plus 17, so output 300 gives the 317 of the error below, which
    // is more than a byte holds.
    EXPECT_EQ(data.records[1]->raw[128], 17);
    EXPECT_EQ(warnings, std::vector<std::string>{"output: no channel strip found for track 'Nobody'"});
    EXPECT_EQ(errorOf([&] { setOutputs(data, {{"Lead", 300}}, warn); }), "Logic writer: byte value 317 out of range");
}

TEST(LogicSends, SendRecordsAsLogicWritesThem) {
    LogicProjectData data = mixerProject();
    data.records[0]->raw[4] = 2;  // the project's slots are of Logic 10's layout
    std::vector<std::string> warnings;
    const Warn warn = [&](std::string text) { warnings.push_back(std::move(text)); };
    data.records.push_back(slot(0, 1));  // an old send of Lead in the slot the new one takes

    const int64_t written =
        addSends(data,
                 {{"Lead", {{0, 1.0, SendMode::pre}, {0, 0.5, SendMode::post}, {3, 1, SendMode::post}}},
                  {"Bass", {{0, 1.0, SendMode::postPan}}},
                  {"Nobody", {{0, 1.0, SendMode::pre}}}},
                 warn);
    // Two for Lead and one for Bass. The send to bus 3 has no strip to go to and is only warned
    // about; the message counts buses from one.
    EXPECT_EQ(written, 3);
    EXPECT_EQ(warnings, (std::vector<std::string>{"send on 'Lead' to Bus 4 not written: no Bus strip",
                                                  "sends: no channel strip found for track 'Nobody'"}));
    EXPECT_EQ(u16At(data.records[1], 64), 4);  // three sends and one free slot

    // Lead's new records directly after its strip, by code, the old record of code 1 gone.
    ASSERT_EQ(data.records[2]->tag, Tag::slot);
    ASSERT_EQ(data.records[3]->tag, Tag::slot);
    const RecordPtr pre = data.records[2], post = data.records[3];
    EXPECT_EQ(slotCode(*pre), 0);
    EXPECT_EQ(slotCode(*post), 1);
    // The 36-byte header and a payload of 44.
    EXPECT_EQ(pre->raw.size(), 80U);
    EXPECT_EQ(u32At(pre, 28), 44U);
    EXPECT_EQ(pre->raw[4], 2);
    EXPECT_EQ(u32At(pre, 36), 48U);
    EXPECT_EQ(u16At(pre, 40), 0);  // a send
    EXPECT_EQ(u16At(post, 42), 1);
    EXPECT_EQ(u16At(pre, 46), 0x1235);
    EXPECT_EQ(pre->raw[52], 0);
    EXPECT_EQ(pre->raw[54], 1);
    EXPECT_EQ(pre->raw[53], 0x5A);
    EXPECT_EQ(u32At(pre, 56), 34U);  // bus 0 after the 34 outputs of a mixer without output strips
    EXPECT_EQ(u32At(pre, 60), 0x5A000000U);
    EXPECT_TRUE(std::all_of(pre->raw.begin() + 64, pre->raw.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_LT(u32At(post, 60), 0x5A000000U);
    // The unrelated slot of key 9, Lead's two and Bass's one.
    EXPECT_EQ(std::ranges::count_if(data.records, [](const auto& r) { return r->tag == Tag::slot; }), 4);
    // Flags of codes 0 and 1, at 168 + 4 * code; both are set because both slots are now in use.
    EXPECT_EQ(u32At(data.records[1], 168), 1U);
    EXPECT_EQ(u32At(data.records[1], 172), 1U);

    const auto bass = std::ranges::find(data.records, fullStrips(data)[1]);
    EXPECT_EQ((*(bass + 1))->raw[52], 1);
    // The project still parses the way it is written.
    EXPECT_NO_THROW(LogicProjectData::parse(data.serialize()));
}

// Slot records of many strips are placed in one walk, as if each batch had been placed on its own in turn.
TEST(LogicStripSlots, PlacementKeepsEachStripsSlotsByCodeBehindIt) {
    LogicProjectData data = mixerProject();
    // Taken before the insertion below, which shifts the positions of the records after Lead.
    const RecordPtr lead = data.records[1], bass = data.records[2];
    const RecordPtr kept = slot(0, 2), replaced = slot(0, 0), other = data.records[0];
    data.records.insert(data.records.begin() + 2, {replaced, kept});
    data.records.push_back(slot(1, 3));  // Bass's, away from its strip
    const RecordPtr first = slot(0, 0), second = slot(0, 1), again = slot(0, 1), bassNew = slot(1, 0);
    SlotPlacement placement;
    // Lead's batch is out of code order, and a later batch replaces its code 1. Placing must sort
    // by code and let the last one added win.
    placement.add(lead, {second, first});
    placement.add(bass, {bassNew});
    placement.add(lead, {again});
    placement.place(data);
    // Finds a record by pointer, so two slots with equal bytes remain distinct. A record that is
    // absent gives the list's size, which the last two checks use.
    const auto at = [&](const RecordPtr& record) {
        return std::ranges::find(data.records, record) - data.records.begin();
    };
    EXPECT_EQ(at(other), 0) << "another strip's slot stays";
    EXPECT_EQ(std::vector<RecordPtr>(data.records.begin() + at(lead) + 1, data.records.begin() + at(lead) + 4),
              (std::vector<RecordPtr>{first, again, kept}));
    EXPECT_EQ(data.records[size_t(at(bass) + 1)], bassNew);
    EXPECT_EQ(data.records[size_t(at(bass) + 2)]->tag, Tag::slot) << "Bass's older slot follows it too";
    EXPECT_EQ(at(replaced), std::ssize(data.records));
    EXPECT_EQ(at(second), std::ssize(data.records));
}

// A project without slot records heads its first ones as Logic heads a strip's slots, by the strips' layout.
TEST(LogicSends, WithoutSlotRecordsSendsAreHeadedAsTheirStrips) {
    LogicProjectData data = mixerProject();
    data.records.erase(data.records.begin());
    for (const RecordPtr& strip : groupStrips(data)) {
        strip->raw[4] = 6;  // Logic 11's strips
        strip->raw[26] = 2;
        lxPut16(strip->raw, 20, 0xFFFF);
    }
    std::vector<std::string> warnings;
    EXPECT_EQ(addSends(data, {{"Lead", {{0, 1.0, SendMode::pre}}}, {"Bass", {}}},
                       [&](std::string text) { warnings.push_back(std::move(text)); }),
              1);
    EXPECT_THAT(warnings, IsEmpty());
    const RecordPtr strip = data.records[0], send = data.records[1];
    ASSERT_EQ(send->tag, Tag::slot);
    Bytes expected(strip->raw.begin(), strip->raw.begin() + 36);
    std::ranges::copy(Tag::slot, expected.begin());
    expected[4] = 4;
    // This clears the 0xFFFF set at offset 20, while the 2 at offset 26 is carried over from the
    // strip.
    std::fill(expected.begin() + 12, expected.begin() + 22, uint8_t{0});
    lxPut32(expected, 28, 44);
    EXPECT_EQ(Bytes(send->raw.begin(), send->raw.begin() + 36), expected);
    EXPECT_EQ(u32At(send, 36), 48U) << "as Logic 11's own send slots lead";
}

RecordPtr arrangeRow(int64_t code, uint32_t objectNumber) {
    RecordPtr made = record(Tag::row, 93, 0x40000);
    lxPut16(made->raw, 18, code);
    lxPut32(made->raw, 42, objectNumber);
    made->raw[76] = 0x21;
    return made;
}

// An event block of a track sequence that names row code + 1.
Bytes eventBlock(int64_t row, uint32_t position) {
    // The row is stored one higher than its code, so row 2 is written as 3. Only the low 16 bits
    // of the position are set.
    Bytes block(80, 0);
    block[0] = 0x24;
    block[5] = uint8_t(position), block[6] = uint8_t(position >> 8);
    lxPut16(block, 20, row + 1);
    block[23] = 0x89;
    block[55] = 0x8A;
    return block;
}

TEST(LogicStacks, RowsFollowTheOrderAndEventsFollowTheirRows) {
    LogicProjectData data;
    const char* names[] = {"Other", "Kick", "Drums"};
    for (uint32_t k = 0; k < 3; ++k) {
        RecordPtr made = object(names[k], 0);
        lxPut32(made->raw, 8, 0x10000 * (k + 1));
        data.records.push_back(made);
    }
    for (int64_t k = 0; k < 3; ++k) data.records.push_back(arrangeRow(k, uint32_t(0x10000 * (k + 1))));
    // The 36-byte header and 4 more bytes come before two 80-byte blocks, which therefore start at
    // 40 and 120.
    RecordPtr events = record(Tag::events, 36 + 4 + 160);
    // Both name Drums' row; the second is no event block, its position being below 135.
    std::ranges::copy(eventBlock(2, 200), events->raw.begin() + 40);
    std::ranges::copy(eventBlock(2, 134), events->raw.begin() + 120);
    data.records.push_back(events);

    setStackRows(data, {"Drums", "Kick"}, {{"Drums", 0x40}}, {{"Kick", 1}});
    // The three objects come first in the list, so row k is record 3 + k.
    const auto objectOf = [&](int k) { return u32At(data.records[size_t(3 + k)], 42); };
    EXPECT_EQ(objectOf(0), 0x30000U);
    EXPECT_EQ(objectOf(1), 0x20000U);
    EXPECT_EQ(objectOf(2), 0x10000U);  // not in the order: after it
    // The row started with 0x21: 0x40 is set, 0x20 survives and the lowest bit is cleared. Kick is
    // given no such value and keeps 0x21.
    EXPECT_EQ(data.records[3]->raw[76], 0x60);
    EXPECT_EQ(data.records[4]->raw[76], 0x21);
    EXPECT_EQ(data.records[4]->raw[50], 1);
    EXPECT_EQ(u16At(data.records[4], 18), 1);  // the row code stays with the row
    // Drums moved from row 2 to row 0, so its block now names 1. The other block is left at 3.
    EXPECT_EQ(u16At(events, 40 + 20), 1);
    EXPECT_EQ(u16At(events, 120 + 20), 3);
}

}  // namespace
}  // namespace trell

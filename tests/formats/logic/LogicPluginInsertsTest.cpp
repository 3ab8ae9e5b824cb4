/*
 * Checks how plug-ins become Logic slot records, at three depths. The first tests hand a bare
 * header and one plug-in to the record builders and compare the bytes at set offsets. The next
 * group runs addAUPlugins over parsed seed data and looks at where the records land and at the
 * warnings and losses collected on the way. The last tests write a whole song with LogicWriter,
 * read it back with LogicReader and compare what returns. Small factories for plug-ins, channels
 * and tracks feed these stages, and one plug-in object may sit on several channels.
 */
#include <fmt/format.h>

#include "base/ByteReader.h"
#include "base/Text.h"
#include "devices/plugins/ExternalInst.h"
#include "devices/stock/LogicDevice.h"
#include "devices/stock/Schema.h"
#include "formats/logic/format/Records.h"
#include "formats/logic/read/LogicReader.h"
#include "formats/logic/write/InsertRecords.h"
#include "formats/logic/write/LogicWriter.h"
#include "formats/logic/write/PluginInserts.h"
#include "formats/logic/write/RecordBytes.h"
#include "formats/logic/write/Seeds.h"
#include "formats/logic/write/StripSlots.h"
#include "formats/logic/write/TrackNames.h"
#include "platform/PropertyList.h"
#include "support/LogicProjects.h"
#include "support/RichSong.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace trell {
namespace {

using namespace Logic;
using namespace Logic::LogicExtras;
using LogicFixture::unitState;

// Offsets in the helpers below count from the end of the record header, so offset 6 in a test is
// byte RecordHeader::size + 6 of raw.
constexpr int64_t payload = RecordHeader::size;

// Only the tag and byte 4 are set. Strip key, slot code and payload length stay zero, so a test
// that finds them filled knows that the builder wrote them. The variant matters to the layout:
// with 5 an Audio Unit record gets four extra zero bytes at its end, with 4 it does not.
Bytes slotHeader(uint8_t variant) {
    Bytes header(RecordHeader::size, 0);
    std::ranges::copy(Tag::slot, header.begin());
    header[4] = variant;
    return header;
}

// The ID is type:subtype:maker, and the maker may be left out. The default state is a readable
// property list; tests that need a failure pass a few bytes that are none.
PluginPtr unit(std::string name, std::string id, std::optional<Bytes> state = unitState()) {
    auto plugin = std::make_shared<Plugin>(std::move(name));
    plugin->format = PluginFormat::au;
    plugin->pluginID = std::move(id);
    plugin->state = std::move(state);
    plugin->stateExt = ".aupreset";
    return plugin;
}

// Sets a stock device and no format, ID or state, so such a plug-in can reach a Logic record only
// by way of its stock kind and parameters.
PluginPtr device(std::string name, std::string kind, Stock::Params params = {}) {
    auto plugin = std::make_shared<Plugin>(std::move(name));
    plugin->stock = StockFX::newStock(kind, "", params);
    return plugin;
}

// The subspan is a view into record.raw, so use the reader while the record is alive and
// unchanged.
ByteReader payloadOf(const LXRecord& record) { return ByteReader(ByteView(record.raw).subspan(payload)); }
// Takes exactly count bytes, NULs included, so a comparison covers the padding of a fixed-width
// field as well as its text.
std::string textAt(const LXRecord& record, int64_t at, int64_t count) {
    return std::string(asText(ByteView(record.raw).subspan(payload + at, count)));
}
Bytes bytesAt(const LXRecord& record, int64_t at, int64_t count) {
    return toBytes(ByteView(record.raw).subspan(payload + at, count));
}

TEST(LogicInsertRecords, AudioUnitSlotsFollowTheStripAndTheTemplate) {
    const PluginPtr plugin = unit("Echo Chamber Deluxe", "aufx:abcd:Wxyz");
    // The triple is strip key, slot code and insert index: 7 and 4 are read back from the header
    // and 1 from payload offset 6. The last argument is the channel count.
    const LXRecord mono = auInsertRecord(slotHeader(5), {7, 4, 1}, *plugin, 1);
    EXPECT_EQ(mono.tag, Tag::slot);
    EXPECT_EQ(recordStripKey(mono), 7);
    EXPECT_EQ(slotCode(mono), 4);
    EXPECT_EQ(RecordView(mono.raw).get(RecordHeader::payloadLength), mono.raw.size() - payload);
    // Byte 84 follows the channel count, 1 here and 2 in the two records below. Byte 81 follows
    // the header variant instead: 1 for variant 5 and 2 for variant 4, even where both have two
    // channels.
    EXPECT_EQ(bytesAt(mono, 80, 5), (Bytes{0, 1, 1, 1, 1}));
    EXPECT_EQ(bytesAt(mono, 118, 2), (Bytes{1, 1}));
    EXPECT_EQ(payloadOf(mono).at(Field<uint8_t>{156}), 1);
    EXPECT_EQ(textAt(mono, 120, 12), std::string("Echo Chambe\0", 12)) << "11 bytes of the name and a NUL";
    // The three codes are stored as maker, type, subtype, each with its bytes reversed: Wxyz gives
    // zyxW, aufx gives xfua and abcd gives dcba.
    EXPECT_EQ(textAt(mono, 132, 12), "zyxWxfuadcba");
    EXPECT_EQ(textAt(mono, 166, 4), "46ia");
    EXPECT_EQ(payloadOf(mono).at(Field<uint16_t>{170}), 1);
    EXPECT_EQ(payloadOf(mono).at(Field<uint16_t>{6}), 1);
    // The stored length counts the NUL padding, which brings the preset text up to a multiple of
    // four.
    const auto stateLength = payloadOf(mono).at(Field<uint32_t>{152});
    EXPECT_EQ(stateLength % 4, 0u);
    // The payload is 172 fixed bytes, the padded state, 16 more bytes and, for header variant 5,
    // the last four.
    EXPECT_EQ(mono.raw.size() - payload, 172 + stateLength + 16 + 4) << "four zero bytes end a newer layout";
    const std::string embedded = textAt(mono, 172, stateLength);
    EXPECT_TRUE(embedded.starts_with("<?xml"));
    EXPECT_EQ(embedded.substr(0, embedded.find('\0')).back(), '\n');
    // The expected text is rebuilt from the place of the first NUL, so this passes only if at
    // least one NUL follows the preset. With none, find gives npos and the rebuilt string comes
    // out longer than the embedded one.
    EXPECT_EQ(embedded,
              std::string(asText(aupresetXML(*plugin->state))) + std::string(stateLength - embedded.find('\0'), '\0'));

    // Same plug-in under variant 4, so the payload ends after the 16 bytes and the total is four
    // shorter for the same state.
    const LXRecord stereo = auInsertRecord(slotHeader(4), {7, 4, 1}, *plugin, 2);
    EXPECT_EQ(bytesAt(stereo, 80, 5), (Bytes{0, 2, 1, 1, 2}));
    EXPECT_EQ(stereo.raw.size() - payload, 172 + payloadOf(stereo).at(Field<uint32_t>{152}) + 16);

    // An instrument without a maker code. It differs from the effect above at byte 82 (0, not 1)
    // and at offset 170 (3, not 1).
    const LXRecord bare = auInsertRecord(slotHeader(5), {0, 3, 0}, *unit("Synth", "aumu:abcd"), 2);
    EXPECT_EQ(textAt(bare, 132, 4), "    ") << "a missing maker code is four spaces";
    EXPECT_EQ(bytesAt(bare, 80, 5), (Bytes{0, 1, 0, 1, 2}));
    EXPECT_EQ(payloadOf(bare).at(Field<uint8_t>{151}), 8);
    EXPECT_EQ(payloadOf(bare).at(Field<uint16_t>{170}), 3);

    EXPECT_EQ(errorOf([&] {
                  auInsertRecord(slotHeader(5), {0, 3, 0}, *unit("X", "vst3:abcd:Wxyz"), 2);
              }),
              "not an AU type: vst3");
    // The expected text is matched in part, since the message may say more about the failure.
    EXPECT_THAT(errorOf([&] {
                    auInsertRecord(slotHeader(5), {0, 3, 0}, *unit("X", "aufx:a:b", Bytes{9, 8}), 2);
                }),
                HasSubstr("not a property list"));
    // 70000 is above 65535, the top of a 16-bit key. It has to raise an error: cut to 16 bits it
    // would become 4464 and the slot would name another strip.
    EXPECT_THAT(errorOf([&] { auInsertRecord(slotHeader(5), {70000, 3, 0}, *plugin, 2); }), HasSubstr("u16"));
}

TEST(LogicInsertRecords, PresetsBecomeOneXMLTextEndingInALineFeed) {
    const std::string xml = *PropertyList::convertToXML(unitState());
    // The first state has blank lines and spaces around the XML, the second is the XML as
    // converted. Both must start right at the declaration and end in a single line feed, because a
    // record embeds this text as it stands.
    for (const std::string& state : {"\n\n  " + xml + "\n\n\n", xml}) {
        const std::string written(asText(aupresetXML(asBytes(state))));
        EXPECT_TRUE(written.starts_with("<?xml"));
        EXPECT_TRUE(written.ends_with("</plist>\n")) << written;
    }
    // Here the state goes in as unitState gives it, and the result must match the property list
    // converter's own XML, with a line feed added only where that lacks one.
    EXPECT_EQ(asText(aupresetXML(unitState())), xml.ends_with('\n') ? xml : xml + "\n");
    // Codes are reversed and filled with spaces to four bytes, which is why an absent maker shows
    // up as four spaces in the record test.
    EXPECT_EQ(ostype("aumu"), toBytes("umua"));
    EXPECT_EQ(ostype(""), toBytes("    "));
}

TEST(LogicInsertRecords, BuiltInDevicesAndSamplers) {
    auto synth = device("Synth", "synth");
    const StockFX::LogicDevice& retro = StockFX::logicDevices().at(StockFX::LogicKey::retroSynth);
    // The device's own defaults are passed as its settings, so this test looks at the record's
    // frame and not at converted parameters.
    const LXRecord instrument = stockInsertRecord(slotHeader(5), {0, 3, 0}, *synth, retro, retro.defaults, 2);
    EXPECT_EQ(bytesAt(instrument, 118, 2), (Bytes{0, 2}));
    EXPECT_EQ(payloadOf(instrument).at(Field<uint8_t>{151}), 8);
    // An Audio Unit record has its 1 at 156, a text at 166 and a number at 170 in this range; a
    // built-in device leaves the 16 bytes zero.
    EXPECT_EQ(bytesAt(instrument, 156, 16), Bytes(16, 0));
    // The maker field again, stored reversed as in an Audio Unit record. The field at 140, which
    // holds a subtype code there, holds the device's numeric id here.
    EXPECT_EQ(textAt(instrument, 132, 4), "GAME");
    EXPECT_EQ(payloadOf(instrument).at(Field<uint32_t>{140}), retro.id);

    // A copy, so that the new display name does not change the shared device table that other
    // tests read.
    StockFX::LogicDevice twelve = StockFX::logicDevices().at(StockFX::LogicKey::compressor);
    twelve.display = "Twelve Bytes";
    const LXRecord effect =
        stockInsertRecord(slotHeader(5), {0, 4, 1}, *device("C", "compressor"), twelve, twelve.defaults, 1);
    // The name field is 12 bytes wide and a name of just that length fills it. The longer name in
    // the Audio Unit test was cut to 11 bytes to keep a NUL, so a reader cannot count on finding
    // one.
    EXPECT_EQ(textAt(effect, 120, 12), "Twelve Bytes") << "no NUL after a 12-byte name";
    EXPECT_EQ(payloadOf(effect).at(Field<uint16_t>{116}), twelve.h74.mono);
    // Offset 14 holds the preset name. This device sets none and gets the placeholder; the sampler
    // below has its own name there.
    EXPECT_EQ(textAt(effect, 14, 8), "#Custom#");

    auto hardware = std::make_shared<Plugin>("External");
    hardware->external = ExternalInstrument{.midiPort = "Port 1",
                                            .midiChannel = 5,
                                            .audioInput = 3,
                                            .audioStereo = false,
                                            .logicDevice = "Synth",
                                            .logicPort = "Out"};
    // The payload is decoded again with ExternalInst::fromLogic rather than compared by offset, so
    // writer and reader must agree on the layout.
    const LXRecord outboard = externalInsertRecord(slotHeader(5), {0, 3, 0}, *hardware, {}, "Hardware");
    const auto played = ExternalInst::fromLogic(ByteView(outboard.raw).subspan(payload));
    ASSERT_TRUE(played);
    EXPECT_FALSE(played->audioStereo) << "a mono input stays mono";
    EXPECT_EQ(played->midiChannel, 5);
    EXPECT_EQ(played->logicDevice, "Synth");

    auto sampler = std::make_shared<Plugin>("Sampler");
    sampler->pluginID = std::string(samplerID);
    // Not a property list, which would be refused for another Audio Unit. For the sampler's ID the
    // bytes go in as they are: the length is 3, without padding, and the same three bytes sit at
    // offset 172.
    sampler->state = Bytes{1, 2, 3};
    sampler->presetName = "Song - Lead.exs";
    sampler->enabled = false;
    const LXRecord slot = auInsertRecord(slotHeader(5), {0, 3, 0}, *sampler, 2);
    // The flag is 1 for a plug-in that is switched off, so it has the opposite sense of enabled.
    EXPECT_EQ(payloadOf(slot).at(Field<uint8_t>{112}), 1);
    // The name has 15 characters, so the 16 bytes compared here end with one NUL.
    EXPECT_EQ(textAt(slot, 14, 16), std::string("Song - Lead.exs\0", 16));
    EXPECT_EQ(textAt(slot, 140, 4), "1MAS");
    EXPECT_EQ(payloadOf(slot).at(Field<uint32_t>{152}), 3u);
    EXPECT_EQ(bytesAt(slot, 172, 3), (Bytes{1, 2, 3}));
}

// The seed's instrument track "Inst 1", its audio track "Audio 1" and its "Stereo Out".
struct SeedRun {
    // Parsed for this object, then changed in place by add. Strips and slots must be looked up
    // again after add to see its result.
    LogicProjectData data = LogicProjectData::parse(loadSeeds().projectData);
    std::vector<std::string> warnings;
    std::vector<std::string> lost;  // track: plug-in: problem

    // Returns the count that addAUPlugins gives, which is 5 for an instrument with two effects
    // plus an audio track with two. Both callbacks append to this object, so messages of a second
    // call would join those of the first.
    int64_t add(const std::vector<PluginChannel>& channels) {
        return addAUPlugins(
            data, channels, [this](std::string text) { warnings.push_back(std::move(text)); }, 120,
            [this](const std::string& track, const Plugin& p, const std::string& problem, const std::string&) {
                lost.push_back(fmt::format("{}: {}: {}", track, p.name, problem));
            });
    }
    // The codes and indices of a strip's slot records, in record order, right after it.
    std::vector<std::pair<int64_t, int64_t>> slotsOf(const std::string& track) const {
        // at throws if the track has no strip, so a misspelt name fails the test here instead of
        // giving an empty list.
        const RecordPtr strip = stripsByTrackName(data).at(track);
        std::vector<std::pair<int64_t, int64_t>> slots;
        // The strip is found by pointer, and the walk ends at the first record that is not a slot.
        // A slot record that lands anywhere else in the data is therefore missing from the result,
        // which is how the tests notice wrong placement.
        for (auto at = std::ranges::find(data.records, strip) + 1; at != data.records.end() && (*at)->tag == Tag::slot;
             ++at)
            if (std::ssize((*at)->raw) >= Slot::pluginSize)  // no send
                slots.emplace_back(slotCode(**at), payloadOf(**at).at(Field<uint16_t>{6}));
        return slots;
    }
};

// Keeps the given pointers, so a plug-in passed to two channels has the same serial on both.
ChannelPtr channelOf(std::vector<PluginPtr> plugins) {
    auto channel = std::make_shared<Channel>();
    channel->plugins = std::move(plugins);
    return channel;
}

// Effects count from the instrument on an instrument track and from zero on an audio track. Echo
// thus has index 1 on Inst 1 and index 0 on Audio 1, although it is one shared object.
TEST(LogicPluginInserts, InstrumentsAndEffectsTakeTheirSlots) {
    SeedRun run;
    const PluginPtr echo = unit("Echo", "aufx:Echo:Acme"), squeeze = device("Squeeze", "compressor");
    const auto instrument = channelOf({unit("Synth", "aumu:Syn1:Acme"), echo, squeeze});
    const auto audio = channelOf({echo, squeeze});
    EXPECT_EQ(run.add({{"Inst 1", instrument}, {"Audio 1", audio}}), 5);
    EXPECT_THAT(run.warnings, IsEmpty());
    // Slot codes start at the strip's insert base, not at zero. The base read from Inst 1 is
    // expected to hold for Audio 1 too.
    const int64_t base = StripView(stripsByTrackName(run.data).at("Inst 1")->raw).insertBase();
    EXPECT_EQ(run.slotsOf("Inst 1"),
              (std::vector<std::pair<int64_t, int64_t>>{{base, 0}, {base + 1, 1}, {base + 2, 2}}));
    EXPECT_EQ(run.slotsOf("Audio 1"), (std::vector<std::pair<int64_t, int64_t>>{{base, 0}, {base + 1, 1}}));
    // The layout is shared by the whole project, so the longest chain sets it: three on Inst 1,
    // against two on Audio 1.
    EXPECT_EQ(pluginSlotLayout(run.data).inserts, 3) << "two effects and the instrument";
    // insertSlots numbers from 1 and is keyed by plug-in serial. The flag says whether the channel
    // starts with an instrument: with it Echo is number 2, without it number 1.
    const std::map<Serial, int64_t> numbers{
        {instrument->plugins[0]->serial(), 1}, {echo->serial(), 2}, {squeeze->serial(), 3}};
    EXPECT_EQ(insertSlots(*instrument, true), numbers);
    EXPECT_EQ(insertSlots(*audio, false), (std::map<Serial, int64_t>{{echo->serial(), 1}, {squeeze->serial(), 2}}));
    // Parsing the written bytes and serializing them again must change nothing, which would fail
    // if a record's stored length did not match its content.
    const LogicProjectData again = LogicProjectData::parse(run.data.serialize());
    EXPECT_EQ(again.serialize(), run.data.serialize());
}

TEST(LogicPluginInserts, ReportsWhatItCannotWrite) {
    SeedRun run;
    // Four plug-ins without a writable state. They share one warning but get different reasons in
    // the lost list: VST3 format, a named source app, no known origin, and a sampler on an audio
    // track.
    auto vst = std::make_shared<Plugin>("Wide");
    vst->format = PluginFormat::vst3;
    auto own = std::make_shared<Plugin>("Ultra");
    own->sourceApp = "Live";
    auto nobody = std::make_shared<Plugin>("Box");
    auto pads = std::make_shared<Plugin>("Pads");
    pads->sampler = std::make_shared<Sampler>(Path("pad.wav"));
    std::vector<PluginPtr> arps;
    // Three more than the seven MIDI effect slots, so Arp 0 to Arp 6 are written and Arp 7 to Arp
    // 9 are reported.
    for (int i = 0; i < 10; ++i) arps.push_back(device(fmt::format("Arp {}", i), "arpeggiator"));
    // The first instrument takes the instrument slot and the second has no place left. Broken has
    // a valid ID, so it fails only when its state is read.
    std::vector<PluginPtr> instrumentChain{unit("Synth", "aumu:Syn1:Acme"), unit("Second", "aumu:Syn2:Acme"),
                                           unit("Broken", "aufx:Brk1:Acme", Bytes{1, 2})};
    instrumentChain.insert(instrumentChain.end(), arps.begin(), arps.end());
    // Lead and arps[0] would be written on an instrument track; here the kind of track is what
    // turns them down.
    run.add({{"Inst 1", channelOf(instrumentChain)},
             {"Audio 1", channelOf({vst, own, nobody, pads, unit("Lead", "aumu:Syn1:Acme"), arps[0]})}});
    EXPECT_THAT(run.warnings, testing::UnorderedElementsAre(
                                  HasSubstr("plug-in 'Broken' on 'Inst 1' not written: state is not a plist ("),
                                  "plug-ins on 'Inst 1' not written (extra or misplaced instrument): Second",
                                  "MIDI FX on 'Inst 1' beyond slot 7 not written: Arp 7, Arp 8, Arp 9",
                                  "plug-ins on 'Audio 1' not written (no AU state): Wide, Ultra, Box, Pads",
                                  "MIDI FX on non-instrument track 'Audio 1' not written: Arp 0",
                                  "plug-ins on 'Audio 1' not written (extra or misplaced instrument): Lead"));
    // A superset check: Second, Lead and the other arpeggiators may add entries of their own.
    EXPECT_THAT(run.lost, testing::IsSupersetOf({
                              "Audio 1: Wide: a VST3 plug-in, not written (Logic hosts Audio Units only)",
                              "Audio 1: Ultra: Live's own device, not converted to Logic",
                              "Audio 1: Box: the source app's own device, not converted to Logic",
                              "Audio 1: Pads: not written: Logic plays instruments on instrument tracks only",
                              "Inst 1: Broken: not written: its saved settings could not be read",
                              "Inst 1: Arp 9: not written: Logic has 7 MIDI effect slots",
                              "Audio 1: Arp 0: not written: Logic plays MIDI effects on instrument tracks only",
                          }));
    const RecordPtr inst = stripsByTrackName(run.data).at("Inst 1");
    EXPECT_EQ(RecordView(inst->raw).get(ChannelStrip::midiFxSlots), 8);
    // Second and Broken leave no record behind, so a failed plug-in must not take up a slot.
    EXPECT_EQ(std::ssize(run.slotsOf("Inst 1")), 1 + 7) << "the instrument and seven MIDI effects";
}

TEST(LogicPluginInserts, KeepsTheStripsOtherSlotsAndLeavesATakenMidiWindowAlone) {
    SeedRun run;
    const RecordPtr inst = stripsByTrackName(run.data).at("Inst 1");
    const int64_t key = recordStripKey(*inst);
    // Tied to Inst 1 by its key alone, since it is appended at the end of the records and not next
    // to the strip.
    const auto kept = std::make_shared<LXRecord>(auInsertRecord(slotHeader(5), {key, 1, 0}, *unit("A", "aufx:a:b"), 2));
    // Read before add, because MIDI effect codes begin at insert base plus inserts and the taken
    // slot must sit on the first of them. The expected list shows inserts to be 2 here, so M has
    // code base + 2.
    const SlotLayout layout = pluginSlotLayout(run.data);
    const int64_t base = StripView(inst->raw).insertBase();
    const auto taken = std::make_shared<LXRecord>(
        auInsertRecord(slotHeader(5), {key, layout.inserts + base, 0}, *unit("M", "aumi:m:n"), 2));
    run.data.records.push_back(kept);
    run.data.records.push_back(taken);
    // The instrument still goes in at the base. The arpeggiator would need the code that M holds,
    // so it is reported and M stays as it was.
    run.add({{"Inst 1", channelOf({unit("Synth", "aumu:Syn1:Acme"), device("Arp", "arpeggiator")})}});
    EXPECT_THAT(run.warnings,
                ElementsAre("MIDI FX on 'Inst 1' not written: MIDI FX slots already in use in the template"));
    EXPECT_EQ(run.slotsOf("Inst 1"), (std::vector<std::pair<int64_t, int64_t>>{{1, 0}, {base, 0}, {base + 2, 0}}))
        << "the seed's own records join the new one, by code, after the strip";
}

TEST(LogicPluginInserts, SlotsAreHeadedAsTheirStripsSlots) {
    SeedRun run;
    // A precondition: Inst 1 has no slot record of its own to copy a header from, so the header of
    // the new one has to be derived in some other way.
    ASSERT_EQ(std::ranges::count_if(run.data.records, [](const RecordPtr& r) { return r->tag == Tag::slot; }), 1)
        << "the Click's instrument";
    EXPECT_EQ(run.add({{"Inst 1", channelOf({unit("Synth", "aumu:Syn1:Acme")})}}), 1);
    EXPECT_THAT(run.warnings, IsEmpty());
    const RecordPtr strip = stripsByTrackName(run.data).at("Inst 1");
    // The record straight after the strip; the tag check that follows stops the test if add put
    // the slot elsewhere.
    const RecordPtr slot = *(std::ranges::find(run.data.records, strip) + 1);
    ASSERT_EQ(slot->tag, Tag::slot);
    EXPECT_EQ(slot->raw[4], 4);  // the slots of Logic 11's strips (layout 6)
    EXPECT_EQ(strip->raw[4], 6);
    // The slot shares these header bytes with its strip, while byte 4 differs: 4 in the slot and 6
    // in the strip. A header copied whole from the strip would fail on that byte.
    for (const int64_t at : {6, 8, 22, 26}) EXPECT_EQ(slot->raw[size_t(at)], strip->raw[size_t(at)]) << at;
    EXPECT_EQ(RecordView(slot->raw).get(Slot::stripKey), RecordView(strip->raw).get(ChannelStrip::stripKey));
}

// One clip with one note, so a track read back can be recognized by its key and its clip start.
TrackPtr instrumentTrack(std::string name, int key, double start) {
    auto track = std::make_shared<Track>(std::move(name), TrackKind::instrument);
    auto clip = std::make_shared<MidiClip>(start, 4, "");
    clip->notes.push_back({0, 1, key, 90});
    track->midiClips.push_back(clip);
    return track;
}

// emplace keeps the first track of a name and drops later ones, so songs checked through this map
// need distinct names.
std::map<std::string, TrackPtr> byName(const Project& song) {
    std::map<std::string, TrackPtr> tracks;
    for (const TrackPtr& track : song.allTracks()) tracks.emplace(track->name, track);
    return tracks;
}

// Returns a pointer owned by the channel, or null when no plug-in has the name; test for null
// before using it.
const Plugin* named(const Channel& channel, std::string_view name) {
    for (const PluginPtr& p : channel.plugins)
        if (p->name == name) return p.get();
    return nullptr;
}

// A strip is found by the written part of its track's name; what is said names the whole track.
TEST(LogicPluginInserts, LongTrackNamesFindTheirStrips) {
    Project song;
    // Seven characters longer than what is written, so looking a strip up by the full name would
    // find nothing and Synth would be lost.
    const std::string name(trackNameLength + 7, 'x');
    song.tracks = {instrumentTrack(name, 60, 0)};
    // Cannot be written, and is here to raise a warning that must quote the full name and not the
    // shortened one.
    auto wide = std::make_shared<Plugin>("Wide");
    wide->format = PluginFormat::vst3;
    song.tracks[0]->channel->plugins = {unit("Synth", "aumu:Syn1:Acme"), wide};
    const Scratch scratch;
    LogicWriter::write(song, scratch / "Long.logicx", scratch.path());
    EXPECT_THAT(song.warnings, Contains(fmt::format("plug-ins on '{}' not written (no AU state): Wide", name)));
    const Project back = LogicReader::read(scratch / "Long.logicx");
    ASSERT_EQ(back.tracks.size(), 1u);
    ASSERT_EQ(back.tracks[0]->channel->plugins.size(), 1u);
    EXPECT_EQ(back.tracks[0]->channel->plugins[0]->pluginID, "aumu:Syn1:Acme");
}

TEST(LogicPluginInserts, BuiltInInstrumentsAndMidiEffectsReadBack) {
    Project song;
    song.tracks = {instrumentTrack("Lead", 60, 0)};
    // Switched off and given a setting, to see that the bypass state survives for a MIDI effect as
    // well.
    const PluginPtr arp = device("Arp", "arpeggiator", {{"octaves", 2}});
    arp->enabled = false;
    song.tracks[0]->channel->plugins = {device("Synth", "synth"), arp, device("Up", "pitch", {{"pitch", 7}}),
                                        device("Drive", "drive")};
    const Scratch scratch;
    LogicWriter::write(song, scratch / "Lead.logicx", scratch.path());
    const Project back = LogicReader::read(scratch / "Lead.logicx");
    ASSERT_EQ(back.tracks.size(), 1u);
    std::vector<std::pair<std::string, PluginRole>> kinds;
    for (const PluginPtr& p : back.tracks[0]->channel->plugins)
        kinds.emplace_back(p->stock ? p->stock->kind : p->name, p->role);
    // The order changes on the way: written as synth, arpeggiator, pitch, drive, the chain returns
    // with the audio effect ahead of the MIDI effects, which keep their own order. The indices
    // below follow the new order, so 2 is the arpeggiator and 3 the pitch device.
    EXPECT_EQ(kinds, (std::vector<std::pair<std::string, PluginRole>>{{"synth", PluginRole::instrument},
                                                                      {"drive", PluginRole::audioFX},
                                                                      {"arpeggiator", PluginRole::noteFX},
                                                                      {"pitch", PluginRole::noteFX}}));
    ASSERT_EQ(back.tracks[0]->channel->plugins.size(), 4u);
    EXPECT_FALSE(back.tracks[0]->channel->plugins[2]->enabled);
    EXPECT_NEAR(back.tracks[0]->channel->plugins[3]->stock->params.at("pitch"), 7, 1e-6);

    // What was read is not said to be lost.
    constexpr std::string_view opening = "Logic built-in plug-in settings (except ";
    const auto line =
        std::ranges::find_if(back.lost, [&](const std::string& text) { return text.starts_with(opening); });
    ASSERT_NE(line, back.lost.end());
    ASSERT_TRUE(line->ends_with(")"));
    std::vector<std::string> excepted;
    // Cuts off the opening and the closing bracket, then splits the list at its commas and trims
    // the blanks, so that whole names are compared and not parts of them.
    for (const std::string& name : split(line->substr(opening.size(), line->size() - opening.size() - 1), ','))
        excepted.emplace_back(trimmed(name, " "));
    for (const PluginPtr& p : back.tracks[0]->channel->plugins) EXPECT_THAT(excepted, Contains(p->name));
    EXPECT_THAT(excepted, testing::IsSupersetOf({"Channel EQ", "High Pass Filter", "Low Cut", "Transposer",
                                                 "Chord Trigger", "External Instrument"}));
}

// The song of many tracks that the writer must keep in order while the plug-in stage grows every strip.
TEST(LogicPluginInserts, ManyTracksWithStacksReturnsAnAudioUnitAndARampReadBack) {
    const Scratch scratch;
    const Path tone = writeSineWav(scratch / "Tone.wav", 0.25);
    Project song;
    auto group = std::make_shared<Track>("Group", TrackKind::group);
    group->stack = StackKind::summing;
    auto hall = std::make_shared<Track>("Hall", TrackKind::returnTrack);
    auto plate = std::make_shared<Track>("Plate", TrackKind::returnTrack);
    hall->channel->plugins = {device("Space", "reverb", {{"decay", 2.5}})};
    // Inst 0 and Inst 1 go into the group and the rest to the top level. Odd tracks send to Hall
    // and even ones to Plate. Key, clip start and name all derive from i: Inst 5 plays key 35 from
    // 5, and Audio 5 starts at 10.
    for (int i = 0; i < 40; ++i) {
        auto inst = instrumentTrack(fmt::format("Inst {}", i), 30 + i, i);
        inst->channel->sends = {{i % 2 ? hall : plate, 0.5, SendMode::post}};
        (i < 2 ? group->children : song.tracks).push_back(inst);
        auto audio = std::make_shared<Track>(fmt::format("Audio {}", i), TrackKind::audio);
        audio->audioClips.push_back(std::make_shared<AudioClip>(2.0 * i, 0.5, tone));
        audio->audioClips.back()->name = fmt::format("Take {}", i);
        song.tracks.push_back(audio);
    }
    song.tracks.insert(song.tracks.begin(), group);
    song.tracks.push_back(hall);
    song.tracks.push_back(plate);
    // Hall and Plate are the last two, so the third from the end is Audio 39. The name is asserted
    // because the index depends on the order of the pushes above.
    const TrackPtr last = song.tracks[song.tracks.size() - 3];
    ASSERT_EQ(last->name, "Audio 39");
    last->channel->plugins = {unit("Chamber", "aufx:Chmb:Acme")};
    last->channel->automation.push_back(
        std::make_shared<Automation>(AutoTarget{AutoKind::volume}, std::vector<AutoPoint>{{0, 1.0}, {8, 0.25}}));
    // With the group at 0 and Audio 0 and Audio 1 behind it, Inst 2 is at index 3. Its state
    // differs from Chamber's, so states swapped between tracks would be noticed.
    song.tracks[3]->channel->plugins = {unit("Synth", "aumu:Syn1:Acme", unitState("Pad"))};
    ASSERT_EQ(song.tracks[3]->name, "Inst 2");

    LogicWriter::write(song, scratch / "Many.logicx", scratch.path());
    // An exact list: one warning about the seed, and nothing about plug-ins, sends or clips.
    EXPECT_THAT(song.warnings, ElementsAre(HasSubstr("generated stand-in seed")));
    EXPECT_THAT(song.lost, IsEmpty());
    const Project back = LogicReader::read(scratch / "Many.logicx");
    EXPECT_THAT(back.warnings, Not(Contains(HasSubstr("no automation holder"))));
    auto tracks = byName(back);
    int instruments = 0, audio = 0;
    for (const auto& [name, track] : tracks) {
        // The number after the name gives the expected start, so a clip attached to the wrong
        // track fails even when the count of clips is right.
        if (track->kind == TrackKind::audio && name.starts_with("Audio ")) {
            ASSERT_EQ(track->audioClips.size(), 1u) << name;
            EXPECT_DOUBLE_EQ(track->audioClips[0]->start, 2.0 * std::stoi(name.substr(6))) << name;
            ++audio;
        }
        if (track->kind != TrackKind::instrument) continue;
        ASSERT_EQ(track->midiClips.size(), 1u) << name;
        const int i = std::stoi(name.substr(5));
        EXPECT_EQ(track->midiClips[0]->notes.at(0).key, 30 + i) << name;
        EXPECT_DOUBLE_EQ(track->midiClips[0]->start, i) << name;
        // Inst 2 alone was given a plug-in; one found on another instrument track would mean that
        // a slot went to the wrong strip.
        EXPECT_EQ(track->channel->plugins.size(), name == "Inst 2" ? 1u : 0u) << name;
        ++instruments;
    }
    // The loop checks just the tracks it meets, so the totals prove that none is missing, the two
    // inside the group included.
    EXPECT_EQ(instruments, 40);
    EXPECT_EQ(audio, 40);
    // Checked first because operator[] on the map would insert a null track for a missing name,
    // and the lines below dereference it.
    ASSERT_TRUE(tracks.contains("Audio 39") && tracks.contains("Inst 2") && tracks.contains("Hall"));
    const Channel& chamber = *tracks["Audio 39"]->channel;
    ASSERT_EQ(chamber.plugins.size(), 1u);
    EXPECT_EQ(chamber.plugins[0]->pluginID, "aufx:Chmb:Acme");
    EXPECT_EQ(chamber.plugins[0]->state, aupresetXML(unitState())) << "the state comes back as it was written";
    ASSERT_FALSE(chamber.automation.empty());
    // Halfway from 1.0 at 0 to 0.25 at 8, the ramp is at (1.0 + 0.25) / 2 = 0.625.
    EXPECT_NEAR(chamber.automation[0]->valueAt(4), 0.625, 0.01);
    const Channel& synth = *tracks["Inst 2"]->channel;
    ASSERT_EQ(synth.plugins.size(), 1u);
    EXPECT_EQ(synth.plugins[0]->role, PluginRole::instrument);
    EXPECT_EQ(synth.plugins[0]->state, aupresetXML(unitState("Pad")));
    // The reverb went in under the name Space and comes back under the name of Logic's device, so
    // it is looked up by that.
    ASSERT_NE(named(*tracks["Hall"]->channel, "ChromaVerb"), nullptr);
    EXPECT_NEAR(named(*tracks["Hall"]->channel, "ChromaVerb")->stock->params.at("decay"), 2.5, 0.01);
}

// The rich song's devices that Logic has come back on their tracks; the others are each reported.
TEST(LogicPluginInserts, RichSongPluginsReadBack) {
    const Scratch scratch;
    Project song = richSong(scratch.path());
    auto tone = std::make_shared<Plugin>("Tone");
    // A single low shelf goes in. It is looked for at index 1 after reading, because an EQ comes
    // back with Logic's full set of bands and not just those that were set.
    tone->eq = Eq{.bands = {{.type = EqBandType::lowShelf, .freq = 120, .gain = 3}}};
    // Ratio 2 here against 4 on Keys, so the two compressors cannot be mistaken for each other.
    song.master->plugins = {tone, device("Glue", "compressor", {{"ratio", 2}})};
    LogicWriter::write(song, scratch / "Rich.logicx", scratch.path());
    EXPECT_THAT(song.warnings, Contains("plug-ins on 'Keys' not written (no AU state): Synth One"));
    EXPECT_THAT(song.warnings, Contains(HasSubstr("plug-in 'Space Echo' on 'Keys' not written")));
    // Track and text are joined so that one match covers both, and a plug-in listed under the
    // wrong track fails.
    std::vector<std::string> todo;
    for (const TodoPtr& entry : song.todo) todo.push_back(entry->track + ": " + entry->what);
    EXPECT_THAT(todo, testing::IsSupersetOf({HasSubstr("Keys: Synth One"), HasSubstr("Keys: Space Echo")}));

    const Project back = LogicReader::read(scratch / "Rich.logicx");
    auto tracks = byName(back);
    ASSERT_TRUE(tracks.contains("Keys") && tracks.contains("Reverb") && tracks.contains("Hardware"));
    const Channel& keys = *tracks["Keys"]->channel;
    // Synth One and Space Echo were reported and not written, which leaves the EQ and the
    // compressor, in that order.
    ASSERT_EQ(keys.plugins.size(), 2u);
    ASSERT_TRUE(keys.plugins[0]->eq);
    EXPECT_EQ(keys.plugins[0]->eq->bands.size(), 8u);
    EXPECT_DOUBLE_EQ(keys.plugins[0]->eq->outputGain, -1.5);
    ASSERT_TRUE(keys.plugins[1]->stock);
    EXPECT_EQ(keys.plugins[1]->stock->kind, "compressor");
    EXPECT_NEAR(keys.plugins[1]->stock->params.at("ratio"), 4, 0.01);
    EXPECT_FALSE(keys.plugins[1]->enabled);
    ASSERT_EQ(tracks["Reverb"]->channel->plugins.size(), 1u);
    EXPECT_EQ(tracks["Reverb"]->channel->plugins[0]->stock->kind, "reverb");
    ASSERT_EQ(tracks["Hardware"]->channel->plugins.size(), 1u);
    const auto& external = tracks["Hardware"]->channel->plugins[0]->external;
    ASSERT_TRUE(external);
    EXPECT_EQ(external->midiChannel, 3);
    EXPECT_EQ(external->program, 12);
    ASSERT_EQ(back.master->plugins.size(), 2u);
    ASSERT_TRUE(back.master->plugins[0]->eq);
    EXPECT_NEAR(back.master->plugins[0]->eq->bands.at(1).gain, 3, 0.01);
    EXPECT_NEAR(back.master->plugins[1]->stock->params.at("ratio"), 2, 0.01);
}

}  // namespace
}  // namespace trell

/*
 * Tests the Logic writer from its byte helpers up to whole packages. The first tests drive single
 * parts: field packing, names, the seeded random stream, the infra parser and the patchers that
 * rewrite a seed's tempo, signature and marker records. The rest build a Project, pass it to
 * LogicWriter::write and compare what LogicReader reads back with what went in, along with the
 * song's warnings, its list of losses and the counts returned. The writer may change the song
 * while it works, so several tests also check that it was restored. A package needs a path where
 * nothing lies yet.
 */
#include <fmt/format.h>

#include "audio/AudioIO.h"
#include "audio/Wav.h"
#include "base/ByteWriter.h"
#include "base/Collections.h"
#include "base/Text.h"
#include "devices/stock/Schema.h"
#include "formats/logic/format/Events.h"
#include "formats/logic/format/Records.h"
#include "formats/logic/read/LogicReader.h"
#include "formats/logic/write/ArrangeRows.h"
#include "formats/logic/write/AudioRegions.h"
#include "formats/logic/write/ClipAudio.h"
#include "formats/logic/write/CurveFitting.h"
#include "formats/logic/write/Infra.h"
#include "formats/logic/write/LogicWriter.h"
#include "formats/logic/write/MidiRegions.h"
#include "formats/logic/write/Mixer.h"
#include "formats/logic/write/Package.h"
#include "formats/logic/write/RecordBytes.h"
#include "formats/logic/write/Seeds.h"
#include "formats/logic/write/SongPatchers.h"
#include "formats/logic/write/SongTiming.h"
#include "formats/logic/write/StripPool.h"
#include "formats/logic/write/TrackNames.h"
#include "formats/logic/write/TrackSynth.h"
#include "model/Colours.h"
#include "model/Flatten.h"
#include "platform/FileSystem.h"
#include "platform/Json.h"
#include "platform/PropertyList.h"
#include "support/LogicProjects.h"
#include "support/RichSong.h"
#include "support/Scratch.h"
#include "support/Songs.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace trell {
namespace {

using namespace Logic;

// The largest 32-bit value, 4294967295, is taken and one more is refused, as is -1, which a plain
// cast would turn into that same largest value.
TEST(LogicRecordBytes, RefusesValuesThatDoNotFitTheirField) {
    Bytes bytes(4, 0);
    lxPut32(bytes, 0, 4294967295);
    EXPECT_EQ(bytes, (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(errorOf([&] { lxPut32(bytes, 0, 4294967296); }),
              "Logic writer: value 4294967296 does not fit a u32 field");
    EXPECT_EQ(errorOf([&] { lxPut32(bytes, 0, -1); }), "Logic writer: value -1 does not fit a u32 field");
    EXPECT_EQ(errorOf([&] { lxPut16(bytes, 0, 65536); }), "Logic writer: value 65536 does not fit a u16 field");
    EXPECT_EQ(lxByte(255), 0xFF);
    EXPECT_EQ(errorOf([] { lxByte(256); }), "Logic writer: byte value 256 out of range");
    // Had 65536 been cut to 16 bits and stored, the first two bytes would now be 0.
    EXPECT_EQ(bytes, (Bytes{0xFF, 0xFF, 0xFF, 0xFF})) << "a refused value leaves the bytes alone";
}

TEST(LogicRecordBytes, HexFindAndNames) {
    EXPECT_EQ(lxHex("0a1B"), (Bytes{0x0A, 0x1B}));
    // A last digit without a partner is dropped: three digits give one byte.
    EXPECT_EQ(lxHex("0a1"), (Bytes{0x0A}));
    const Bytes hay{1, 2, 3, 2, 3};
    // A start below 0 counts as 0, so the first match is at 1; from 2 on the next match is at 3.
    EXPECT_EQ(lxFind(hay, Bytes{2, 3}, -5), 1);
    EXPECT_EQ(lxFind(hay, Bytes{2, 3}, 2), 3);
    // An empty needle is not found at all, where std::search would find it at the start.
    EXPECT_EQ(lxFind(hay, Bytes{}, 0), std::nullopt);
    // The needle agrees with the bytes from index 2 until they run out, so this shows that a match
    // must lie wholly inside.
    EXPECT_EQ(lxFind(hay, Bytes{3, 2, 3, 4}, 0), std::nullopt);
    // The accented letter has a Latin-1 byte, 0xE9. The cup has none and becomes a question mark,
    // 0x3F.
    EXPECT_EQ(latin1Replace("Caf\u00e9 \u2615"), (Bytes{0x43, 0x61, 0x66, 0xE9, 0x20, 0x3F}));
    // A flag is made of two code points and scalarPrefix counts code points, so a prefix of one
    // takes half the flag. Whoever cuts names for display must not rely on it alone.
    EXPECT_EQ(scalarPrefix("\U0001F1E9\U0001F1EAx", 1), "\U0001F1E9");
    EXPECT_TRUE(scalarLess("a", "ab"));
    EXPECT_TRUE(scalarLess("Z", "a"));
    // The order is by code point: U+00E9 lies after z, which is U+007A. A comparison of signed
    // chars would put it first, as its UTF-8 bytes are then negative.
    EXPECT_FALSE(scalarLess("\u00e9", "z"));
}

// A name is UTF-8 after a length field that counts its bytes, padded to an even length; what followed it moves.
TEST(LogicRecordBytes, NamesAreUTF8AfterTheirByteLength) {
    Bytes record(RecordHeader::size + 6, 0);
    std::ranges::copy(Bytes{0x02, 0x00, 'a', 'b', 'X', 'Y'}, record.begin() + RecordHeader::size);
    // This is where the text begins. The 16-bit length lies in the two bytes before it.
    const int64_t nameAt = RecordHeader::size + 2;
    // The ideograph takes three bytes in UTF-8. With an a after it the name has four bytes and
    // needs no padding; alone it gets one zero byte, while the length field still says 3. An empty
    // name leaves the length field with X directly behind it.
    const std::pair<const char*, Bytes> cases[] = {
        {"\u97f3a", {0x04, 0x00, 0xE9, 0x9F, 0xB3, 'a', 'X', 'Y'}},
        {"\u97f3", {0x03, 0x00, 0xE9, 0x9F, 0xB3, 0x00, 'X', 'Y'}},
        {"\U0001F941", {0x04, 0x00, 0xF0, 0x9F, 0xA5, 0x81, 'X', 'Y'}},
        {"", {0x00, 0x00, 'X', 'Y'}},
    };
    for (const auto& [name, expected] : cases) {
        const Bytes named = withName(record, nameAt, name);
        EXPECT_EQ(Bytes(named.begin() + RecordHeader::size, named.end()), expected) << name;
        // The header's payload length must follow the change of size, padding included: the lone
        // ideograph gives 2 + 3 + 1 + 2 = 8 bytes.
        EXPECT_EQ(lxGet32(named, RecordHeader::payloadLength.offset), expected.size()) << name;
    }
}

// One stream gives eight bytes at once and the other twice four from the same seed. The literal
// bytes pin the stream itself, so a change to the generator shows here and not just as different
// seeded packages.
TEST(LogicRandom, SeededStreamDoesNotDependOnHowItIsAskedFor) {
    LogicRandom whole(0), split(0);
    const Bytes eight = whole.bytes(8);
    EXPECT_EQ(eight, (Bytes{0xAF, 0xCD, 0x1D, 0x7B, 0x39, 0xA8, 0x20, 0xE2}));
    Bytes halves = split.bytes(4);
    const Bytes second = split.bytes(4);
    halves.insert(halves.end(), second.begin(), second.end());
    EXPECT_EQ(halves, eight);
    // A plus sign is allowed, while an empty text and a word are refused. The last number is 2 to
    // the power of 64, one more than the largest seed, and must be refused rather than wrap to 0.
    const std::pair<const char*, std::optional<uint64_t>> seeds[] = {
        {"0", 0}, {"+7", 7}, {"", std::nullopt}, {"seven", std::nullopt}, {"18446744073709551616", std::nullopt}};
    for (const auto& [text, seed] : seeds) EXPECT_EQ(LogicRandom::parseSeed(text), seed) << text;
}

// Gives the parser's message, or "no error" when it throws nothing, which the table of malformed
// templates uses for its one good case.
std::string infraError(std::string_view json) {
    return errorOf([&] { LogicInfra::parse(json); });
}

// A Song record with the four registries at offsets of their own, six entries each, values from 0x100 by 4.
Bytes songWithRegistries() {
    Bytes song(9200, 0);
    // Writes six tags at the given place within each entry, and a value in the four bytes after
    // each tag. The values run from 0x100 to 0x114, so the next free ones in every registry are
    // 0x118 and 0x11C.
    const auto entries = [&](int64_t start, int64_t stride, int64_t tagAt, uint32_t tag) {
        for (int64_t k = 0; k < 6; ++k) {
            lxPut32(song, start + k * stride + tagAt, tag);
            lxPut32(song, start + k * stride + tagAt + 4, 0x100 + 4 * k);
        }
    };
    // The registries end at 7856, 8144, 8496 and 8896. The 304 zero bytes after the last one leave
    // room for the 160 bytes that two new entries in each registry take.
    entries(7712, 24, 0, 20);
    entries(8000, 24, 0, 23);
    entries(8400, 16, 8, 20);
    entries(8800, 16, 8, 23);
    // These four bytes lie just ahead of the first registry. Each new entry of the second registry
    // must repeat them, as the expected bytes in the next test show.
    std::ranges::copy(Bytes{0xA1, 0xA2, 0xA3, 0xA4}, song.begin() + 7700);
    return song;
}

TEST(LogicSynth, RegistriesGrowByEntriesOfTheirOwnShape) {
    // The first stream feeds the code under test and the second replays it for the expected bytes.
    // The draws below must therefore come in the same order and sizes as those made while the
    // registries grow.
    LogicRandom random(7), same(7);
    LogicIdGen ids(random);
    const Bytes song = songWithRegistries();
    const Bytes grown = LogicSynth::growSongRegistries(song, 2, ids);
    ASSERT_EQ(grown.size(), song.size());  // the entries take the room of the zero bytes the record ends with
    EXPECT_EQ(ByteReader(grown).at<uint32_t>(RecordHeader::payloadLength.offset), grown.size() - RecordHeader::size);
    // The later registries are grown first, so that the earlier ones stay where they are; each entry's random bytes
    // are drawn in that order.
    const auto part = [](const Bytes& bytes, int64_t at, size_t count) {
        return Bytes(bytes.begin() + at, bytes.begin() + at + int64_t(count));
    };
    // The start is taken from the grown record, since its header already holds the new payload
    // length, which was checked above; in the song built here that field is 0.
    Bytes expected(grown.begin(), grown.begin() + 7712 + 6 * 24);
    const auto put = [&](std::initializer_list<Bytes> pieces) {
        for (const Bytes& piece : pieces) expected.insert(expected.end(), piece.begin(), piece.end());
    };
    std::vector<Bytes> fourth, second;
    // The fourth registry draws first, four bytes for each entry, and holds them in reverse order.
    for (int j = 0; j < 2; ++j) {
        Bytes four = same.bytes(4);
        std::ranges::reverse(four);
        fourth.push_back(four);
    }
    // The second registry draws next: four bytes, then after the four fixed ones another eight.
    // Together with tag and value that makes the 24 bytes of its entries. The first and third
    // registries draw nothing.
    for (int j = 0; j < 2; ++j) {
        Bytes entry = same.bytes(4);
        append(entry, Bytes{0xA1, 0xA2, 0xA3, 0xA4});
        append(entry, same.bytes(8));
        second.push_back(entry);
    }
    for (const uint32_t value : {0x118u, 0x11Cu}) put({lxPack32(20), lxPack32(value), Bytes(16, 0)});
    // Everything from the end of the first registry to the end of the second is carried over as it
    // was, which is the gap of 144 bytes and six entries of 24. The same pattern repeats for the
    // registries that follow.
    put({part(song, 7712 + 6 * 24, 8000 - 7712 - 6 * 24 + 6 * 24)});
    for (int j = 0; j < 2; ++j) put({lxPack32(23), lxPack32(0x118 + 4 * j), second[size_t(j)]});
    put({part(song, 8000 + 6 * 24, 8400 - 8000 - 6 * 24 + 6 * 16)});
    for (const uint32_t value : {0x118u, 0x11Cu}) put({Bytes(8, 0), lxPack32(20), lxPack32(value)});
    put({part(song, 8400 + 6 * 16, 8800 - 8400 - 6 * 16 + 6 * 16)});
    for (int j = 0; j < 2; ++j)
        put({fourth[size_t(j)], Bytes{0x22, 0x5C, 0xF1, 0x01}, lxPack32(23), lxPack32(0x118 + 4 * j)});
    put({part(song, 8800 + 6 * 16, song.size() - 8800 - 6 * 16)});
    // The pieces add up to 160 bytes more than the record had. Cutting them off again is right as
    // long as the record ends with that many zeros, which it does here.
    expected.resize(song.size());  // less the zero bytes whose room the entries took
    EXPECT_EQ(grown, expected);
}

// Region i takes sequence 72 + i: a song with more regions than the project has free numbers is refused before
// anything is written, rather than given references that wrap or that another sequence already has.
TEST(LogicSynth, MidiRegionsNeverTakeASequenceNumberInUse) {
    // Passes a number of equal regions to the synthesizer and gives the message it refuses them
    // with. An empty LogicInfra is enough, because the count is checked before the templates are
    // needed.
    const auto refusal = [](LogicProjectData& data, size_t count) {
        const std::vector<LogicMidiRegion> regions(count, LogicMidiRegion{1, {}, 0, ""});
        return errorOf([&] { LogicSynth::synthesizeMidiRegions(data, regions, LogicInfra{}); });
    };
    LogicProjectData data;
    // A sequence number has 14 bits, so numbers run to 16383, and with the first region at 72
    // there are 16384 - 72 = 16312 left.
    EXPECT_EQ(refusal(data, 16313), "too many MIDI regions in one Logic project (the limit is 16312)");
    data.records.push_back(std::make_shared<LXRecord>(LXRecord{
        std::string(Tag::sequence), LogicFixture::record(Tag::sequence, 60, LogicSynth::midiRegionRef(2), 23)}));
    // The sequence just added has the number of region 2, so regions 0 and 1 still fit and a third
    // does not.
    EXPECT_EQ(refusal(data, 3), "too many MIDI regions in one Logic project (the limit is 2)");
    // The one record from above is still the only one: the refusal came before any region was
    // added.
    EXPECT_EQ(data.records.size(), 1U);
}

TEST(LogicInfra, RefusesMalformedTemplates) {
    // Holds the parts of the template that are well formed. Each case adds to it, so an error
    // comes from what was added.
    const std::string good =
        R"("instrument_infra": {"new_ivne": "", "strip241": "", "ucua_v2": "x"},
           "audio_infra": {"new_ivne": "", "strip241": ""},
           "midi_region_proto": {"event": "", "proto_chan": 7})";
    // The cases go from the outside in: a root that is no object, the audio template missing or of
    // the wrong type, a line break inside base64, a group member with three elements where two
    // belong, and a number where base64 text belongs. The last case is complete and parses.
    const std::pair<std::string, const char*> cases[] = {
        {"[]", "infra.json: bad root"},
        {"{" + good + "}", "infra.json: missing audio_region_proto"},
        {"{" + good + R"(, "audio_region_proto": "x"})", "infra.json: missing audio_region_proto"},
        {"{" + good + R"(, "audio_region_proto": {"event": "AAA\nA"}})", "infra.json: bad base64"},
        {"{" + good + R"(, "audio_region_proto": {"group": [["qeSM", "", 1]], "event": ""}})", "infra.json: bad group"},
        {"{" + good + R"(, "audio_region_proto": {"group": [["qeSM", 5]], "event": ""}})", "infra.json: bad base64"},
        {"{" + good + R"(, "audio_region_proto": {"event": ""}})", "no error"},
    };
    for (const auto& [json, message] : cases) EXPECT_EQ(infraError(json), message) << json;
    std::string chan = "{" + good + R"(, "audio_region_proto": {"event": ""}})";
    // The first 7 in the text is the value of proto_chan, so this turns that number into a string
    // and changes nothing else.
    chan.replace(chan.find("7"), 1, "\"7\"");
    EXPECT_EQ(infraError(chan), "infra.json: proto_chan");
}

// The generated seed, as the build leaves it beside the programs.
LogicProjectData seedData() { return LogicProjectData::parse(loadSeeds().projectData); }

// Reads the record as it is at the time of the call. After another patch the record must be looked
// up again, as the meter test does.
ByteReader payloadOf(const LogicProjectData& data, size_t index) {
    return ByteReader(RecordView(data.records[index]->raw).payload());
}

TEST(LogicSeeds, AreGeneratedMarkedAndParseBack) {
    const Seeds seeds = loadSeeds();
    EXPECT_TRUE(seeds.generated);
    // Parsing and serializing must give the same bytes, or a write would change parts of the seed
    // that no patch touches.
    EXPECT_EQ(LogicProjectData::parse(seeds.projectData).serialize(), seeds.projectData);
    // The tempo and signature tests dereference the results of these lookups without asking, so
    // this is where a seed that lacks one of the event lists shows up.
    EXPECT_TRUE(findTempoEvents(seedData()));
    EXPECT_TRUE(findSignatureEvents(seedData()));
    EXPECT_TRUE(findMarkerEvents(seedData()));
    EXPECT_NE(seeds.infra.midiProtoChan, 0u);
}

TEST(LogicSongPatchers, TempoStartsAtZeroAndCountsTime) {
    LogicProjectData data = seedData();
    // Both changes lie at tick 960, so the later one, 140 BPM, wins there. As nothing is given for
    // the song start, the same tempo must also fill an event at tick 38400, which is 40 beats of
    // 960 ticks and stands for beat 0.
    setTempoMap(data, {{960, 100}, {960, 140}});
    const ByteReader events = payloadOf(data, *findTempoEvents(data));
    ASSERT_EQ(events.size(), 2 * TempoEvent::size + 16);
    EXPECT_EQ(events.at(TempoEvent::position), 38400u);
    // A raw tempo is the BPM times 10000.
    EXPECT_EQ(events.at(TempoEvent::tempoRaw), 1400000u);
    EXPECT_EQ(events.at(TempoEvent::tempoFlag), 0);
    EXPECT_EQ(events.at(TempoEvent::position + 32), 38400u + 960);
    EXPECT_EQ(events.at(TempoEvent::tempoFlag + 32), 1);
    // Time runs in units of 1/2000 second, with 7200000 at the song start. One beat at 140 BPM
    // lasts 60/140 of a second, which is 857.14 units and is stored as 857.
    EXPECT_EQ(events.at(TempoEvent::timePosition + 32), 7200857u);
    EXPECT_EQ(RecordView(data.records.front()->raw).get(Song::songTempo1), 1400000u);
    // As a raw tempo this would be 1e13, far more than 32 bits hold, so it has to be refused
    // before it is converted.
    EXPECT_EQ(errorOf([&] { setTempoMap(data, {{0, 1e9}}); }), "Logic writer: tempo out of range");
}

// As real projects state the key: 7 and its fifths, 16 more for a minor key.
TEST(LogicSongPatchers, KeysAsTheSignatureSequenceHoldsThem) {
    // D major has two sharps and gives 7 + 2 = 9, B flat major two flats and gives 5. F sharp
    // minor has three sharps and gives 7 + 3 + 16 = 26. C flat major and A sharp minor, with seven
    // flats and seven sharps, mark the ends at 0 and 30. A name that is no such key gives no value
    // instead of a default.
    const std::pair<const char*, std::optional<uint8_t>> cases[] = {
        {"C major", 7},  {"D major", 9},   {"A minor", 23},           {"F# minor", 26},           {"Bb major", 5},
        {"Cb major", 0}, {"A# minor", 30}, {"H major", std::nullopt}, {"C dorian", std::nullopt}, {"", std::nullopt}};
    for (const auto& [key, value] : cases) EXPECT_EQ(signatureKey(key), value) << key;
    LogicProjectData data = seedData();
    setSongKey(data, 23);
    EXPECT_EQ(payloadOf(data, *findSignatureEvents(data)).at(Field<uint8_t>{KeyEvent::at + KeyEvent::key.offset}), 23);
}

TEST(LogicSongPatchers, MeterEventsAndTheirFailures) {
    LogicProjectData data = seedData();
    setMeterMap(data, {{0, 7, 8}});
    ByteReader events = payloadOf(data, *findSignatureEvents(data));
    // The denominator is stored as a power of two: 8 is 2 to the power of 3. That is why a
    // denominator of 6 cannot be written and is refused below.
    EXPECT_EQ(events.at(SignatureEvent::denominatorExp), 3);
    EXPECT_EQ(events.at(SignatureEvent::numerator), 7);
    EXPECT_EQ(events.at(SignatureEvent::lastFlag), 0);  // as real projects hold it, also with one signature
    EXPECT_EQ(events.size(), SignatureEvent::prefixSize + 16);
    setMeterMap(data, {{0, 4, 4}, {3840, 3, 4}});
    events = payloadOf(data, *findSignatureEvents(data));
    EXPECT_EQ(events.at(SignatureEvent::lastFlag), 0);
    const int64_t next = SignatureEvent::prefixSize;
    // Tick 3840 is beat 4, and 38400 for the song start is added to it. The second signature
    // begins one prefix after the first, has serial 1 and carries the flag 0x80, while the first
    // keeps 0.
    EXPECT_EQ(events.at(SignatureEvent::position + next), 42240u);
    EXPECT_EQ(events.at(SignatureEvent::eventSerial + next), 1);
    EXPECT_EQ(events.at(SignatureEvent::lastFlag + next), 0x80);
    EXPECT_EQ(errorOf([&] { setMeterMap(data, {{0, 4, 6}}); }), "denominator 6 not power of two");
}

// Writes the patched seed as a package and reads it with the reader.
Project readBack(const LogicProjectData& data, const Scratch& scratch) {
    // The path is the same on each call and the writer does not replace a package, so one Scratch
    // serves one call.
    const Path output = scratch / "Song.logicx";
    LogicWriter::writePackage(data.serialize(), loadSeeds(), {}, scratch / "staging", output);
    return LogicReader::read(output);
}

// The song-level stages in the writer's order.
void writeSongTiming(LogicProjectData& data, Project& song) {
    // The song is passed as changeable because these stages add their warnings to it.
    LogicWriter::writeTempo(data, song);
    LogicWriter::writeMeter(data, song);
    LogicWriter::writeMarkers(data, song);
}

TEST(LogicSongPatchers, SongTimingReadsBack) {
    Project song;
    song.tempo = {{0, 96}, {8, 132.5}};
    song.meter = {{0, 3, 4}, {6, 7, 8}};
    // The markers are given out of order and two share beat 4. They must come back sorted by beat
    // and then by name, so A comes ahead of B. The braces and the backslash have a meaning in RTF
    // and come back only if they are escaped.
    song.markers = {{4, "B"}, {4, "A"}, {2, "Verse {1} \\ end"}};
    LogicProjectData data = seedData();
    writeSongTiming(data, song);
    const Scratch scratch;
    const Project back = readBack(data, scratch);
    ASSERT_EQ(back.tempo.size(), 2u);
    EXPECT_DOUBLE_EQ(back.tempo[1].beat, 8);
    EXPECT_DOUBLE_EQ(back.tempo[1].bpm, 132.5);
    EXPECT_EQ(back.meter, song.meter);
    const std::vector<Marker> markers{{2, "Verse {1} \\ end"}, {4, "A"}, {4, "B"}};
    EXPECT_EQ(back.markers, markers);
}

// Logic's tempo events run in order from 40 beats before the song start, the one at the song start being the one in
// force there; its signatures open with the song start's, so one before it goes there.
TEST(LogicSongPatchers, ChangesBeforeTheSongStartComeFirst) {
    Project song;
    // Two changes lie before the song start, and 100 BPM is in force at beat 0. Four events are
    // therefore expected from three changes, the third of them at the song start itself.
    song.tempo = {{-8, 90}, {-2, 100}, {4, 140}};
    song.meter = {{-8, 3, 4}, {4, 7, 8}};
    LogicProjectData data = seedData();
    writeSongTiming(data, song);
    EXPECT_THAT(song.warnings, ElementsAre("time signature 3/4 at beat -8 moved to the song start (Logic holds no time "
                                           "signature before it)"));
    const ByteReader tempo = payloadOf(data, *findTempoEvents(data));
    ASSERT_EQ(tempo.size(), 4 * TempoEvent::size + 16);
    std::vector<std::tuple<uint64_t, uint32_t, uint32_t>> events;
    // The expected times follow from 2000 units a second. Six beats at 90 BPM take 4 seconds or
    // 8000 units, and two at 100 BPM take 1.2 seconds or 2400, so the first event lies 10400 units
    // before the song start. The four beats at 100 BPM up to the last change add 4800.
    for (int64_t at = 0; at < 4 * TempoEvent::size; at += TempoEvent::size) {
        events.emplace_back(tempo.at(TempoEvent::position + at), tempo.at(TempoEvent::tempoRaw + at),
                            tempo.at(TempoEvent::timePosition + at));
    }
    // Time counts from the song start: six beats at 90 BPM and two at 100 lie before it.
    EXPECT_THAT(events,
                ElementsAre(std::tuple{38400 - 7680, 900000, 7200000 - 8000 - 2400},
                            std::tuple{38400 - 1920, 1000000, 7200000 - 2400}, std::tuple{38400, 1000000, 7200000},
                            std::tuple{38400 + 3840, 1400000, 7200000 + 4800}));
    // The song record states the tempo in force at the song start, 100 BPM, and not the first in
    // the list.
    EXPECT_EQ(RecordView(data.records.front()->raw).get(Song::songTempo3), 1000000u);

    const Scratch scratch;
    const Project back = readBack(data, scratch);
    ASSERT_FALSE(back.tempo.empty());
    EXPECT_EQ(back.tempo.back(), (TempoPoint{4, 140}));
    EXPECT_DOUBLE_EQ(back.tempo[back.tempo.size() - 2].bpm, 100) << "in force at the song start";
    EXPECT_EQ(back.meter, (std::vector<MeterPoint>{{0, 3, 4}, {4, 7, 8}}));
}

// The marker text is RTF in ASCII: every other character is a Unicode escape, which the reader reads.
TEST(LogicSongPatchers, MarkerNamesInAnyScriptReadBack) {
    Project song;
    // In the texts expected below, a character outside ASCII becomes its code in decimal with a
    // question mark as fallback: U+30B5 is 12469. The number is signed with 16 bits, so the drum,
    // U+1F941, becomes its two surrogates 0xD83E and 0xDD41, written as -10178 and -8895.
    song.markers = {{0, "サビ"}, {1, "副歌"}, {2, "Brücke {Ü}"}, {3, "Drop \U0001F941"}, {4, "Caf\u00e9"}};
    LogicProjectData data = seedData();
    writeSongTiming(data, song);
    std::vector<std::string> texts;
    for (const auto& record : data.records) {
        const std::string_view raw = asText(record->raw);
        // The name follows this colour command, which is five characters long with its space. The
        // brace that closes the RTF group stays at the end of each text.
        const size_t at = raw.find("\\cf2 ");
        if (record->tag == Tag::text && at != std::string_view::npos) texts.emplace_back(raw.substr(at + 5));
    }
    EXPECT_THAT(texts, ElementsAre("\\u12469?\\u12499?}", "\\u21103?\\u27468?}", "Br\\u252?cke \\{\\u220?\\}}",
                                   "Drop \\u-10178?\\u-8895?}", "Caf\\u233?}"));
    const Scratch scratch;
    EXPECT_EQ(readBack(data, scratch).markers, song.markers);
}

TEST(LogicWriterPackage, NeverReplacesWhatIsAtTheOutput) {
    const Scratch scratch;
    writeNewFile(scratch / "Taken.logicx", asBytes("mine"));
    // Any error will do here. What matters is the check after it, that the file at the output
    // still has its content.
    EXPECT_NE(errorOf([&] {
                  LogicWriter::writePackage(seedData().serialize(), loadSeeds(), {}, scratch / "staging",
                                            scratch / "Taken.logicx");
              }),
              "no error");
    EXPECT_EQ(readText(scratch / "Taken.logicx"), "mine");
}

TEST(LogicWriter, RefusesWhatItCannotWriteBeforeTouchingTheSong) {
    const Scratch scratch;
    Project song;
    // The marker lies half a beat past the range. The song has no tracks either, so this also
    // shows that positions are checked ahead of the question whether there is anything to write.
    song.markers = {{1000000.5, "far"}};
    EXPECT_EQ(errorOf([&] { LogicWriter::write(song, scratch / "a.logicx", scratch.path()); }),
              "a position beyond Logic's range (over 1000000 beats): not written");
    // The far marker is still in the song, so the name of the output is checked even before the
    // positions.
    EXPECT_EQ(errorOf([&] { LogicWriter::write(song, scratch / "a.logic", scratch.path()); }),
              "Logic output must end in .logicx");
    song.markers.clear();
    EXPECT_EQ(errorOf([&] { LogicWriter::write(song, scratch / "a.logicx", scratch.path()); }),
              "nothing to write: no instrument or audio tracks");
    song.tracks.push_back(std::make_shared<Track>("Caf\u00e9 \u2615", TrackKind::instrument));
    // This meter is refused in a later stage than the cases above, once the tracks may already be
    // under other names. The check that follows thus covers the way out of a write that fails
    // halfway.
    song.meter = {{0, 4, 6}};
    EXPECT_EQ(errorOf([&] { LogicWriter::write(song, scratch / "a.logicx", scratch.path()); }),
              "denominator 6 not power of two");
    EXPECT_EQ(song.tracks.front()->name, "Caf\u00e9 \u2615") << "the song gets its names back";
    EXPECT_EQ(scratch.names(), std::vector<std::string>{}) << "nothing is left behind";
}

// A marker's name is a text record numbered in 16 bits: 16,383 markers fit, and one more is refused before the song
// is touched, naming the markers and the limit.
TEST(LogicWriter, MarkersUpToTheirLimit) {
    const Scratch scratch;
    Project song;
    song.tracks.push_back(std::make_shared<Track>("Lead", TrackKind::instrument));
    // The names run from M0 to M16382 at beats 0 to 16382. The name of the last one read back thus
    // shows that none was dropped or numbered twice on the way.
    for (int i = 0; i < 16383; ++i) song.markers.push_back({double(i), fmt::format("M{}", i)});
    LogicWriter::write(song, scratch / "Most.logicx", scratch.path());
    const Project back = LogicReader::read(scratch / "Most.logicx");
    ASSERT_EQ(back.markers.size(), 16383U);
    EXPECT_EQ(back.markers.back().name, "M16382");
    song.markers.push_back({16383, "One more"});
    // The song that was just written gets one marker more, so nothing but the count can be the
    // reason for this refusal.
    EXPECT_EQ(errorOf([&] { LogicWriter::write(song, scratch / "More.logicx", scratch.path()); }),
              "too many markers in one Logic project (the limit is 16383)");
    EXPECT_FALSE(exists(scratch / "More.logicx"));
}

// Logic keeps the fraction of a tick beside each event's whole tick: regions, tempo changes, signatures and markers
// come back where they stood, not at the nearest tick.
TEST(LogicWriter, PositionsKeepTheirFractionOfATick) {
    const Scratch scratch;
    Project song;
    song.tempo = {{0, 120}, {194.476901, 96}};
    song.meter = {{0, 4, 4}, {64.0001, 3, 4}};
    song.markers = {{12.3456789, "Verse"}};
    const TrackPtr keys = addTrack(song, "Keys", TrackKind::instrument);
    auto clip = std::make_shared<MidiClip>(34.9998, 4, "");
    clip->notes.push_back({0.5, 1, 60, 100});
    keys->midiClips.push_back(clip);
    const TrackPtr voice = addTrack(song, "Voice", TrackKind::audio);
    voice->audioClips.push_back(std::make_shared<AudioClip>(4.4446, 0.1, writeSineWav(scratch / "take.wav", 0.05)));
    LogicWriter::write(song, scratch / "Fine.logicx", scratch.path());
    const Project back = LogicReader::read(scratch / "Fine.logicx");
    // A tick is 1/960 beat and its fraction has 16 bits, so this is about 1.6e-8 beats. The marker
    // at 12.3456789 lies at tick 11851.8517; rounded to tick 11852 it would be off by 0.00015
    // beats, about ten thousand times more than is allowed here.
    constexpr double fine = 1 / (960.0 * 65536);  // beats
    ASSERT_EQ(back.tempo.size(), 2U);
    EXPECT_NEAR(back.tempo[1].beat, 194.476901, fine);
    ASSERT_EQ(back.meter.size(), 2U);
    EXPECT_NEAR(back.meter[1].beat, 64.0001, fine);
    ASSERT_EQ(back.markers.size(), 1U);
    EXPECT_NEAR(back.markers[0].beat, 12.3456789, fine);
    // Gives null for a name that is not there, which the ASSERT below reports before anything is
    // read through it.
    const auto track = [&](const std::string& name) {
        const auto found = std::ranges::find(back.tracks, name, [](const TrackPtr& each) { return each->name; });
        return found == back.tracks.end() ? nullptr : *found;
    };
    ASSERT_TRUE(track("Keys") && track("Voice"));
    ASSERT_EQ(track("Keys")->midiClips.size(), 1U);
    EXPECT_NEAR(track("Keys")->midiClips[0]->start, 34.9998, fine);
    EXPECT_NEAR(track("Keys")->midiClips[0]->notes.at(0).time, 0.5, fine) << "the notes keep their place in the region";
    ASSERT_EQ(track("Voice")->audioClips.size(), 1U);
    EXPECT_NEAR(track("Voice")->audioClips[0]->start, 4.4446, fine);
}

// A region off the tick keeps its track when the rows are numbered again after the tracks are placed: the audio track
// goes first and the instrument tracks after it, so that every row moves.
TEST(LogicWriter, RegionsOffTheTickStayOnTheirTracks) {
    const Scratch scratch;
    Project song;
    const Path take = writeSineWav(scratch / "take.wav", 0.05);
    const TrackPtr voice = addTrack(song, "Audio 1", TrackKind::audio);
    // None of these starts but the last falls on a whole tick: 200.75 beats are exactly 192720
    // ticks, so both sorts of placement stand side by side on one track.
    for (const double start : {4.4446, 34.9998, 200.75})
        voice->audioClips.push_back(std::make_shared<AudioClip>(start, 0.1, take));
    for (const auto& [name, start] : {std::pair("Keys", 8.00013), std::pair("Bass", 16.5)}) {
        auto clip = std::make_shared<MidiClip>(start, 4, "");
        clip->notes.push_back({0.25, 1, 48, 100});
        addTrack(song, name, TrackKind::instrument)->midiClips.push_back(clip);
    }
    LogicWriter::write(song, scratch / "Rows.logicx", scratch.path());
    const Project back = LogicReader::read(scratch / "Rows.logicx");
    std::map<std::string, std::pair<size_t, size_t>> clips;  // audio and MIDI clips by track
    // A region that went to the wrong row would raise the count of one track and lower that of
    // another, so comparing all the counts finds it wherever it went.
    for (const TrackPtr& track : back.allTracks())
        clips[track->name] = {track->audioClips.size(), track->midiClips.size()};
    const std::map<std::string, std::pair<size_t, size_t>> expected{
        {"Audio 1", {3, 0}}, {"Keys", {0, 1}}, {"Bass", {0, 1}}};
    EXPECT_EQ(clips, expected);

    // As in every real project, each placement's row holds the track whose object the placement names.
    const LogicProjectData data =
        LogicProjectData::parse(readFile(scratch / "Rows.logicx/Alternatives/000/ProjectData"));
    // Each word holds the object of a row in its upper 16 bits. Rows are counted from 1 in the
    // placements, hence the row - 1 below.
    const std::vector<uint32_t> rows = LogicSynth::trackRowWords(data);
    const auto events = LogicSynth::arrangeEvents(data.records);
    ASSERT_TRUE(events);
    const ByteReader payload{RecordView(events->raw).payload()};
    int64_t placements = 0;
    // The search goes forward in steps of four bytes. After a placement the position moves on by
    // the event's size less 4, and the loop adds the 4, so the inside of an event is not taken for
    // another one.
    for (int64_t at = 0; payload.has(at, PlacementEvent::size); at += 4) {
        const bool placed = Events::startsEvent(payload, at, PlacementEvent::midiRegion) ||
                            Events::startsEvent(payload, at, PlacementEvent::audioRegion);
        if (!placed || payload.at(PlacementEvent::mark + at) != PlacementEvent::placementMark) continue;
        const uint16_t row = payload.at(PlacementEvent::track + at);
        ASSERT_TRUE(row >= 1 && row <= rows.size()) << row;
        EXPECT_EQ(payload.at(PlacementEvent::objectRef + at), rows[row - 1] >> 16) << "the placement at " << at;
        ++placements;
        at += PlacementEvent::size - 4;
    }
    // Three audio and two MIDI regions. Without this count the loop would also pass if it
    // recognised no placement at all.
    EXPECT_EQ(placements, 5);
}

// What a count past the project's numbering asks is refused, naming the limit, and leaves nothing behind: a MIDI
// region's sequence is numbered in 14 bits after the project's own, an audio region in 16 bits within its file.
TEST(LogicWriter, RefusesMoreRegionsThanTheProjectNumbers) {
    const Scratch scratch;
    // Checks that the error is marked as a refusal, which sets a song that cannot be written apart
    // from a write that broke down, and returns its text for comparison.
    const auto refusal = [&](Project& song, const Path& output) -> std::string {
        try {
            LogicWriter::write(song, output, scratch.path());
        } catch (const ConversionError& error) {
            EXPECT_TRUE(error.refused()) << error.what();
            return error.what();
        }
        return "no error";
    };
    Project notes;
    const TrackPtr keys = addTrack(notes, "Keys", TrackKind::instrument);
    // 16312 is the full number of regions, so this write must succeed and one clip more must not.
    for (int i = 0; i < 16312; ++i) keys->midiClips.push_back(std::make_shared<MidiClip>(i, 1, ""));
    LogicWriter::write(notes, scratch / "Most.logicx", scratch.path());
    EXPECT_EQ(LogicReader::read(scratch / "Most.logicx").tracks.at(0)->midiClips.size(), 16312U);
    keys->midiClips.push_back(std::make_shared<MidiClip>(16312, 1, ""));
    EXPECT_EQ(refusal(notes, scratch / "More.logicx"),
              "too many MIDI regions in one Logic project (the limit is 16312)");

    Project cuts;
    const Path take = writeSineWav(scratch / "take.wav", 1.0);
    const TrackPtr voice = addTrack(cuts, "Voice", TrackKind::audio);
    // The loop runs to 65536 inclusive and so makes 65537 clips. Their four offsets reach 0.3
    // seconds, and half a beat at 120 BPM adds 0.25, so all lie within the one-second file, play
    // it unchanged and count as regions of that same file.
    for (int i = 0; i <= 65536; ++i) {
        auto clip = std::make_shared<AudioClip>(i * 0.5, 0.5, take);
        clip->srcStart = (i % 4) * 0.1;
        voice->audioClips.push_back(clip);
    }
    EXPECT_EQ(refusal(cuts, scratch / "Cuts.logicx"),
              "too many audio regions of one file ('take.wav') in a Logic project (the limit is 65536)");
    // The file and the package made on purpose are all there is: no package of a refused write and
    // no working folder.
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"Most.logicx", "take.wav"})) << "nothing is left behind";
}

}  // namespace
}  // namespace trell

namespace trell {
namespace {

// Note times count from the start of the clip. They may lie before it or past its 8 beats, which
// the tests on the song start and on Logic's range make use of. The velocity is 90 throughout.
TrackPtr instrumentTrack(std::string name, std::vector<std::tuple<double, double, int>> notes, double start = 0) {
    auto track = std::make_shared<Track>(std::move(name), TrackKind::instrument);
    auto clip = std::make_shared<MidiClip>(start, 8, "");
    for (const auto& [time, duration, key] : notes) clip->notes.push_back({time, duration, key, 90});
    track->midiClips.push_back(clip);
    return track;
}

// Takes one level of the tree, in order. Equal names stay in the list, which the tests on tracks
// of the same name need.
std::vector<std::string> names(const std::vector<TrackPtr>& tracks) {
    std::vector<std::string> out;
    for (const TrackPtr& track : tracks) out.push_back(track->name);
    return out;
}

TEST(LogicWriter, TracksAndRegionsReadBack) {
    Project song;
    // Two tracks are called Bass. Their notes tell them apart after the round trip: keys 36 and 38
    // on the first, 40 on the second.
    song.tracks = {instrumentTrack("Bass", {{0, 1, 36}, {2, 0.5, 38}}), instrumentTrack("Keys", {{1, 1, 60}}, 4),
                   instrumentTrack("Bass", {{0, 2, 40}}), std::make_shared<Track>("Voice", TrackKind::audio)};
    song.tracks.back()->channel->volume = 0.5;
    song.tracks.back()->channel->pan = -0.5;
    song.tracks.back()->channel->mute = true;
    song.tracks[1]->channel->solo = true;
    // The record keeps an entry of Logic's palette, not the colour itself. What reads back is the
    // palette's colour for that entry, which is why the checks below send the expected colour
    // through the same conversion.
    song.tracks[1]->color = "#FF0000";
    song.tracks[0]->midiClips[0]->color = "#00FF00";
    song.tracks[0]->midiClips[0]->notes[1].channel = 9;  // drums
    song.key = "A minor";
    const Scratch scratch;
    const Counts counts = LogicWriter::write(song, scratch / "Song.logicx", scratch.path());
    EXPECT_EQ(counts.at("instrument_tracks"), 3);
    // Two notes on the first track and one on each of the other two instruments.
    EXPECT_EQ(counts.at("notes"), 4);
    const Project back = LogicReader::read(scratch / "Song.logicx");
    EXPECT_EQ(names(back.tracks), (std::vector<std::string>{"Bass", "Keys", "Bass", "Voice"}));
    EXPECT_EQ(back.key, "A minor");
    ASSERT_EQ(back.tracks.size(), 4u);
    const auto& keys = back.tracks[1];
    EXPECT_EQ(keys->kind, TrackKind::instrument);
    ASSERT_EQ(keys->midiClips.size(), 1u);
    EXPECT_DOUBLE_EQ(keys->midiClips[0]->start, 4);
    EXPECT_DOUBLE_EQ(keys->midiClips[0]->length, 8);
    ASSERT_EQ(keys->midiClips[0]->notes.size(), 1u);
    EXPECT_EQ(keys->midiClips[0]->notes[0].key, 60);
    EXPECT_DOUBLE_EQ(keys->midiClips[0]->notes[0].time, 1);
    ASSERT_EQ(back.tracks[0]->midiClips.at(0)->notes.size(), 2u);
    EXPECT_EQ(back.tracks[0]->midiClips[0]->notes[0].channel, 0);
    EXPECT_EQ(back.tracks[0]->midiClips[0]->notes[1].channel, 9);
    EXPECT_EQ(back.tracks[2]->midiClips.at(0)->notes.at(0).key, 40);
    EXPECT_EQ(back.tracks[3]->kind, TrackKind::audio);
    const Channel& voice = *back.tracks[3]->channel;
    EXPECT_NEAR(voice.volume, 0.5, 1e-3);
    // The pan is exact where the volume needs a tolerance: -0.5 falls on a whole step of the
    // stored byte, 32 of the 64 steps on the left side.
    EXPECT_DOUBLE_EQ(voice.pan, -0.5);
    EXPECT_TRUE(voice.mute);
    EXPECT_TRUE(back.tracks[1]->channel->solo);
    EXPECT_FALSE(back.tracks[0]->channel->solo);
    EXPECT_EQ(back.tracks[1]->color, Colours::logicHex(Colours::logicIndex("#FF0000")));
    EXPECT_EQ(back.tracks[0]->midiClips[0]->color, Colours::logicHex(Colours::logicIndex("#00FF00")));
    EXPECT_THAT(song.warnings, testing::Contains(testing::HasSubstr("generated stand-in seed")));
}

// Logic adds instrument tracks before audio tracks; the rows still take the song's order, stacks or none.
TEST(LogicWriter, TracksKeepTheSongsOrder) {
    // The first letter of a name chooses the kind. In the alternating order nearly every row moves
    // if the rows follow the order in which tracks are added, while the one with I1 ahead of A1
    // already agrees with it.
    const std::vector<std::vector<std::string>> orders{
        {"A1", "I1", "A2", "I2", "A3", "I3"}, {"A1", "A2", "I1"}, {"I1", "A1"}, {"A1", "I1", "I2", "A2"}};
    for (const auto& order : orders) {
        Project song;
        for (const std::string& name : order) {
            song.tracks.push_back(name[0] == 'I' ? instrumentTrack(name, {{0, 1, 60}})
                                                 : std::make_shared<Track>(name, TrackKind::audio));
        }
        const Scratch scratch;
        LogicWriter::write(song, scratch / "Order.logicx", scratch.path());
        const Project back = LogicReader::read(scratch / "Order.logicx");
        EXPECT_EQ(names(back.tracks), order);
        // Names alone would not show a region left behind on the row where its track first stood,
        // so the clips are counted as well.
        for (const TrackPtr& track : back.tracks)
            EXPECT_EQ(track->midiClips.size(), track->name[0] == 'I' ? 1u : 0u) << track->name;
    }
}

}  // namespace
}  // namespace trell

namespace trell {
namespace {

// Enough tracks to grow the seed's registries and strip pool.
TEST(LogicWriter, ManyTracksKeepEveryRegionOnItsTrack) {
    Project song;
    for (int i = 0; i < 40; ++i) {
        // The key 30 + i and the start i differ from track to track, so a region that ended up on
        // another track is recognised by both.
        song.tracks.push_back(instrumentTrack(fmt::format("Inst {}", i), {{0, 1, 30 + i}}, i));
        song.tracks.push_back(std::make_shared<Track>(fmt::format("Audio {}", i), TrackKind::audio));
    }
    const Scratch scratch;
    LogicWriter::write(song, scratch / "Many.logicx", scratch.path());
    const Project back = LogicReader::read(scratch / "Many.logicx");
    ASSERT_EQ(back.tracks.size(), 80u);
    int instruments = 0;
    for (const TrackPtr& track : back.tracks) {
        if (track->kind != TrackKind::instrument) continue;
        ASSERT_EQ(track->midiClips.size(), 1u) << track->name;
        // The number follows the five characters of "Inst " and tells which key and start the
        // track must have.
        const int i = std::stoi(track->name.substr(5));
        EXPECT_EQ(track->midiClips[0]->notes.at(0).key, 30 + i) << track->name;
        EXPECT_DOUBLE_EQ(track->midiClips[0]->start, i) << track->name;
        ++instruments;
    }
    EXPECT_EQ(instruments, 40);
}

// A row's order is two bytes, as real rows hold it: more tracks than one byte counts keep their rows and regions.
TEST(LogicWriter, MoreTracksThanOneByteCountsReadBack) {
    Project song;
    for (int i = 0; i < 300; ++i) song.tracks.push_back(instrumentTrack(fmt::format("Inst {}", i), {{0, 1, 60}}, i));
    const Scratch scratch;
    LogicWriter::write(song, scratch / "Many.logicx", scratch.path());
    const Project back = LogicReader::read(scratch / "Many.logicx");
    ASSERT_EQ(back.tracks.size(), 300u);
    // 255 and 256 stand on either side of the point where one byte runs out. With a row order cut
    // to one byte, track 256 would fall on row 0.
    for (int i : {0, 255, 256, 299}) {
        EXPECT_EQ(back.tracks[size_t(i)]->name, fmt::format("Inst {}", i));
        ASSERT_EQ(back.tracks[size_t(i)]->midiClips.size(), 1u) << i;
        EXPECT_EQ(back.tracks[size_t(i)]->midiClips[0]->start, i) << i;
    }
}

// An Aux takes its bus by its input, one byte of which 255 is none: as many returns as reach a bus are written, each
// fed from its bus, and one more is refused before anything is written.
TEST(LogicWriter, ReturnsUpToTheLastBusAnAuxInputReaches) {
    const Scratch scratch;
    // The one send goes to the last return, so with 254 returns it needs the highest bus in use.
    // The song is built anew on each call, as tracks are shared pointers and one song's write must
    // not show in the next.
    const auto returns = [](int count) {
        Project song;
        song.tracks.push_back(instrumentTrack("Lead", {{0, 1, 60}}));
        for (int i = 1; i <= count; ++i)
            song.tracks.push_back(std::make_shared<Track>(fmt::format("Return {}", i), TrackKind::returnTrack));
        song.tracks[0]->channel->sends = {{song.tracks.back(), 0.5, SendMode::post}};
        return song;
    };
    Project most = returns(254);
    LogicWriter::write(most, scratch / "Most.logicx", scratch.path());
    const Project back = LogicReader::read(scratch / "Most.logicx");
    EXPECT_EQ(std::ranges::count(back.allTracks(), TrackKind::returnTrack, [](const TrackPtr& t) { return t->kind; }),
              254);
    const auto& sends = back.tracks.at(0)->channel->sends;
    ASSERT_EQ(sends.size(), 1U);
    // The target is a weak pointer. It can be followed while the song read back is alive, and is
    // empty if the reader found no track for the bus.
    ASSERT_TRUE(sends[0].target.lock());
    EXPECT_EQ(sends[0].target.lock()->name, "Return 254");

    Project more = returns(255);
    // Caught here by hand rather than through errorOf, because the refused mark is checked along
    // with the text.
    try {
        LogicWriter::write(more, scratch / "More.logicx", scratch.path());
        ADD_FAILURE() << "255 returns written";
    } catch (const ConversionError& error) {
        EXPECT_TRUE(error.refused());
        EXPECT_STREQ(error.what(), "too many return tracks and track stacks for one Logic project (the limit is 254)");
    }
    EXPECT_FALSE(exists(scratch / "More.logicx"));
}

TEST(LogicWriter, ReturnsAndSendsReadBack) {
    Project song;
    song.tracks = {instrumentTrack("Lead", {{0, 1, 60}}), std::make_shared<Track>("Voice", TrackKind::audio),
                   std::make_shared<Track>("Hall", TrackKind::returnTrack),
                   std::make_shared<Track>("Echo", TrackKind::returnTrack)};
    // The three sends each use another mode, and Echo is fed from two tracks. Both must reach the
    // same Aux, so the second send may not claim a bus of its own.
    song.tracks[0]->channel->sends = {{song.tracks[2], 0.5, SendMode::post}, {song.tracks[3], 1, SendMode::pre}};
    song.tracks[1]->channel->sends = {{song.tracks[3], 0.25, SendMode::postPan}};
    song.tracks[2]->channel->volume = 0.5;
    const Scratch scratch;
    LogicWriter::write(song, scratch / "Sends.logicx", scratch.path());
    // The seed has one free Aux: the second return gets a new one.
    EXPECT_THAT(song.warnings, testing::ElementsAre(testing::HasSubstr("generated stand-in seed")));
    EXPECT_THAT(song.lost, testing::Not(testing::Contains(testing::HasSubstr("sends"))));

    const Project back = LogicReader::read(scratch / "Sends.logicx");
    std::map<std::string, TrackPtr> byName;
    for (const TrackPtr& track : back.allTracks()) byName[track->name] = track;
    ASSERT_TRUE(byName.contains("Hall") && byName.contains("Echo") && byName.contains("Lead"));
    EXPECT_EQ(byName["Hall"]->kind, TrackKind::returnTrack);
    EXPECT_NEAR(byName["Hall"]->channel->volume, 0.5, 1e-3);
    const auto& lead = byName["Lead"]->channel->sends;
    ASSERT_EQ(lead.size(), 2u);
    // Compares the pointers: the send must lead to the very track in the list and not to another
    // one of the same name.
    EXPECT_EQ(lead[0].target.lock(), byName["Hall"]);
    EXPECT_NEAR(lead[0].gain, 0.5, 1e-3);
    EXPECT_EQ(lead[0].mode, SendMode::post);
    EXPECT_EQ(lead[1].target.lock(), byName["Echo"]);
    EXPECT_EQ(lead[1].mode, SendMode::pre);
    const auto& voice = byName["Voice"]->channel->sends;
    ASSERT_EQ(voice.size(), 1u);
    EXPECT_EQ(voice[0].target.lock(), byName["Echo"]);
    EXPECT_EQ(voice[0].mode, SendMode::postPan);
    EXPECT_NEAR(voice[0].gain, 0.25, 1e-3);
}

TEST(LogicWriter, SummingStacksReadBackWithTheirMembers) {
    Project song;
    auto drums = std::make_shared<Track>("Drums", TrackKind::group);
    drums->stack = StackKind::summing;
    drums->children = {std::make_shared<Track>("Kick", TrackKind::audio), instrumentTrack("Snare", {{0, 1, 38}})};
    // Here the members are also routed to the group through their outputs, as a song with a real
    // submix has it. The check for no loss at the end of the write covers that routing.
    for (const TrackPtr& child : drums->children) child->channel->output = drums;
    drums->channel->volume = 0.5;
    song.tracks = {instrumentTrack("Bass", {{0, 1, 36}}), drums, std::make_shared<Track>("Voice", TrackKind::audio)};
    const Scratch scratch;
    LogicWriter::write(song, scratch / "Stack.logicx", scratch.path());
    EXPECT_THAT(song.warnings, testing::ElementsAre(testing::HasSubstr("generated stand-in seed")));
    EXPECT_THAT(song.lost, testing::Not(testing::Contains(testing::HasSubstr("stack"))));

    const Project back = LogicReader::read(scratch / "Stack.logicx");
    EXPECT_EQ(names(back.tracks), (std::vector<std::string>{"Bass", "Drums", "Voice"}));
    ASSERT_EQ(back.tracks.size(), 3u);
    const TrackPtr& stack = back.tracks[1];
    EXPECT_EQ(stack->kind, TrackKind::group);
    EXPECT_EQ(stack->stack, StackKind::summing);
    EXPECT_EQ(names(stack->children), (std::vector<std::string>{"Kick", "Snare"}));
    EXPECT_NEAR(stack->channel->volume, 0.5, 1e-3);
    ASSERT_EQ(stack->children.size(), 2u);
    // The member's note shows that a region placed on a track inside a stack stays with that
    // track.
    EXPECT_EQ(stack->children[1]->midiClips.at(0)->notes.at(0).key, 38);
}

TEST(LogicWriter, FolderStacksReadBackWithTheirMembers) {
    Project song;
    auto strings = std::make_shared<Track>("Strings", TrackKind::group);
    strings->stack = StackKind::folder;
    strings->children = {std::make_shared<Track>("Violin", TrackKind::audio),
                         std::make_shared<Track>("Cello", TrackKind::audio)};
    auto brass = std::make_shared<Track>("Brass", TrackKind::group);
    brass->stack = StackKind::folder;
    brass->children = {instrumentTrack("Horn", {{0, 1, 50}})};
    song.tracks = {strings, instrumentTrack("Bass", {{0, 1, 36}}), brass};
    // Sends to an instrument track, which has no bus to receive it. The send is dropped with a
    // warning that names both ends, and the list of losses stays empty.
    strings->children[0]->channel->sends = {{song.tracks[1], 1, SendMode::post}};
    const Scratch scratch;
    LogicWriter::write(song, scratch / "Folder.logicx", scratch.path());
    EXPECT_THAT(song.warnings,
                testing::UnorderedElementsAre(
                    testing::HasSubstr("generated stand-in seed"),
                    "send on 'Violin' to 'Bass' not written: the target is not a return or summing stack in Logic"));
    EXPECT_THAT(song.lost, testing::IsEmpty());

    const Project back = LogicReader::read(scratch / "Folder.logicx");
    EXPECT_EQ(names(back.tracks), (std::vector<std::string>{"Strings", "Bass", "Brass"}));
    ASSERT_EQ(back.tracks.size(), 3u);
    EXPECT_EQ(back.tracks[0]->stack, StackKind::folder);
    // Each folder is expected back with its own members in their order, one with audio tracks and
    // one with an instrument, and Bass between the two must not be drawn into either.
    EXPECT_EQ(names(back.tracks[0]->children), (std::vector<std::string>{"Violin", "Cello"}));
    EXPECT_EQ(back.tracks[2]->stack, StackKind::folder);
    EXPECT_EQ(names(back.tracks[2]->children), (std::vector<std::string>{"Horn"}));
}

// Stacks and returns grow the strip list under tracks that are already placed.
TEST(LogicWriter, ManyTracksWithAStackAndReturnsKeepTheirRegions) {
    Project song;
    auto group = std::make_shared<Track>("Group", TrackKind::group);
    group->stack = StackKind::summing;
    auto hall = std::make_shared<Track>("Hall", TrackKind::returnTrack);
    auto plate = std::make_shared<Track>("Plate", TrackKind::returnTrack);
    for (int i = 0; i < 40; ++i) {
        auto inst = instrumentTrack(fmt::format("Inst {}", i), {{0, 1, 30 + i}}, i);
        // Odd numbers send to Hall and even ones to Plate, which the loop at the end uses to tell
        // whether each strip kept its own send.
        inst->channel->sends = {{i % 2 ? hall : plate, 0.5, SendMode::post}};
        (i < 2 ? group->children : song.tracks).push_back(inst);
        // The audio tracks go in between, so the two kinds alternate and both grow beyond what the
        // seed holds.
        song.tracks.push_back(std::make_shared<Track>(fmt::format("Audio {}", i), TrackKind::audio));
    }
    // The last track has an Audio Unit and a volume ramp, whose lane needs the last automation holder.
    Channel& last = *song.tracks.back()->channel;
    auto unit = std::make_shared<Plugin>("Warm");
    unit->format = PluginFormat::au;
    unit->pluginID = "aufx:Warm:Acme";
    unit->state = LogicFixture::unitState();
    last.plugins.push_back(unit);
    last.automation.push_back(
        std::make_shared<Automation>(AutoTarget{AutoKind::volume}, std::vector<AutoPoint>{{0, 1.0}, {8, 0.25}}));
    // The unit and the ramp had to be set while Audio 39 was still the last track, as the two
    // returns are added behind it.
    song.tracks.insert(song.tracks.begin(), group);
    song.tracks.push_back(hall);
    song.tracks.push_back(plate);
    const Scratch scratch;
    LogicWriter::write(song, scratch / "Many.logicx", scratch.path());
    EXPECT_THAT(song.warnings, testing::ElementsAre(testing::HasSubstr("generated stand-in seed")));
    const Project back = LogicReader::read(scratch / "Many.logicx");
    const std::vector<TrackPtr> all = back.allTracks();
    const auto audio = std::ranges::find(all, "Audio 39", [](const TrackPtr& track) { return track->name; });
    ASSERT_NE(audio, all.end());
    const Channel& written = *(*audio)->channel;
    ASSERT_EQ(written.plugins.size(), 1u);
    EXPECT_EQ(written.plugins[0]->name, "Warm");
    ASSERT_EQ(written.automation.size(), 1u);
    EXPECT_EQ(written.automation[0]->target.kind, AutoKind::volume);
    int instruments = 0, sends = 0;
    for (const TrackPtr& track : back.allTracks()) {
        sends += std::ssize(track->channel->sends);
        if (track->kind != TrackKind::instrument) continue;
        // Each instrument is checked on its own for region, key, start and send. Strips that
        // shifted by one when the stack or a return was added would fail here although the totals
        // were right.
        ASSERT_EQ(track->midiClips.size(), 1u) << track->name;
        const int i = std::stoi(track->name.substr(5));
        EXPECT_EQ(track->midiClips[0]->notes.at(0).key, 30 + i) << track->name;
        EXPECT_DOUBLE_EQ(track->midiClips[0]->start, i) << track->name;
        ASSERT_EQ(track->channel->sends.size(), 1u) << track->name;
        EXPECT_EQ(track->channel->sends[0].target.lock()->name, i % 2 ? "Hall" : "Plate") << track->name;
        ++instruments;
    }
    EXPECT_EQ(instruments, 40);
    // One send from each of the 40 instruments. A send written on another track as well, or lost,
    // changes the sum.
    EXPECT_EQ(sends, 40);
    ASSERT_FALSE(back.tracks.empty());
    EXPECT_EQ(back.tracks[0]->name, "Group");
    EXPECT_EQ(names(back.tracks[0]->children), (std::vector<std::string>{"Inst 0", "Inst 1"}));
}

// A stack named like a track goes under an alias until the names are put back; a return cannot.
TEST(LogicWriter, StacksAndReturnsNamedLikeATrack) {
    Project song;
    auto group = std::make_shared<Track>("Lead", TrackKind::group);
    group->children = {std::make_shared<Track>("Voice", TrackKind::audio)};
    group->children[0]->channel->output = group;
    // Cut to trackNameLength, this name, the one ending in zz and the one ending in yy all become
    // the same. The tracks below thus collide although two of the three full names differ.
    const std::string longName(trackNameLength + 7, 'x');
    auto longGroup = std::make_shared<Track>(longName, TrackKind::group);
    longGroup->children = {std::make_shared<Track>("Pad", TrackKind::audio)};
    // Names that differ only after the characters that the records hold.
    const std::string shortName(trackNameLength, 'x');
    auto nearGroup = std::make_shared<Track>(shortName + "zz", TrackKind::group);
    nearGroup->children = {std::make_shared<Track>("Pad 2", TrackKind::audio)};
    nearGroup->children[0]->channel->output = nearGroup;
    song.tracks = {instrumentTrack("Lead", {{0, 1, 60}}),
                   group,
                   std::make_shared<Track>("Voice", TrackKind::returnTrack),
                   instrumentTrack(longName, {{0, 1, 62}}),
                   longGroup,
                   nearGroup,
                   std::make_shared<Track>(shortName + "yy", TrackKind::returnTrack)};
    // The target is the instrument track Lead and not the stack of the same name. The writer must
    // notice the difference and warn instead of sending the stack into itself.
    group->channel->sends = {{song.tracks[0], 1, SendMode::post}};
    const Scratch scratch;
    LogicWriter::write(song, scratch / "Same.logicx", scratch.path());
    EXPECT_THAT(song.warnings,
                testing::IsSupersetOf(std::vector<std::string>{
                    "return track 'Voice' written as 'Voice 2': a track has the same name",
                    "send on 'Lead' to 'Lead' not written: the target is not a return or summing stack "
                    "in Logic",
                    fmt::format("track stack '{}' not written: a track has the same name", longName),
                    fmt::format("return track '{}yy' not written: a track has the same name", shortName)}));
    // The stack Lead is written under its alias and gets its name back, so it gives no warning,
    // unlike the stack with the long name.
    EXPECT_THAT(song.warnings, testing::Not(testing::Contains(testing::HasSubstr("track stack 'Lead'"))));
    const Project back = LogicReader::read(scratch / "Same.logicx");
    EXPECT_EQ(names(back.allTracks()),
              (std::vector<std::string>{"Lead", "Lead", "Voice", "Voice 2", shortName, "Pad", shortName, "Pad 2"}));
    // The six are Lead the track, Lead the stack, Voice 2, the long-named track, Pad and the stack
    // cut from the name ending in zz. Pad stands at the top level because its own stack was not
    // written.
    ASSERT_EQ(back.tracks.size(), 6u);
    EXPECT_EQ(back.tracks[1]->stack, StackKind::summing);
    EXPECT_EQ(names(back.tracks[1]->children), std::vector<std::string>{"Voice"});
    EXPECT_EQ(back.tracks[2]->kind, TrackKind::returnTrack);
    EXPECT_EQ(back.tracks[3]->midiClips.size(), 1u) << "the track keeps its strip";
    EXPECT_EQ(names(back.tracks[5]->children), std::vector<std::string>{"Pad 2"});
}

TEST(LogicMixer, PanBytes) {
    // The centre is 64, the left end 0 and the right end 127, so there are 64 steps to the left
    // and 63 to the right. Values beyond -1 and 1 stop at the ends, and a value that is not a
    // number gives 127 and no undefined conversion.
    const std::pair<double, int64_t> cases[] = {{-1, 0},  {-0.5, 32}, {0, 64}, {0.25, 80},         {0.5, 96},
                                                {1, 127}, {2, 127},   {-2, 0}, {std::nan(""), 127}};
    for (const auto& [pan, byte] : cases) EXPECT_EQ(Logic::panByte(pan), byte) << pan;
}

TEST(LogicWriter, DumpsItsInputsAndEachStageWhenAsked) {
    const Scratch scratch;
    // Set before the write, which looks for it, and put back when the test ends so that later
    // tests do not dump.
    const ScopedVariable dump("TRELL_LOGIC_DUMP", (scratch / "dump").string());
    Project song;
    song.tracks = {instrumentTrack("A", {{0, 1, 60}})};
    LogicWriter::write(song, scratch / "a.logicx", scratch.path());
    const auto inputs = Json::parse(readText(scratch / "dump/inputs.json"));
    ASSERT_TRUE(inputs);
    EXPECT_EQ((*inputs)["inst"], Json(Json::Array{"A"}));
    // The dump of the last stage equals the project in the package byte for byte, so nothing
    // changes the data after that stage.
    EXPECT_EQ(readFile(scratch / "dump/9_markers"), readFile(scratch / "a.logicx/Alternatives/000/ProjectData"));
}

TEST(LogicWriter, LeavesOutTheSeedsTrackOfAKindTheSongLacks) {
    for (const TrackKind kind : {TrackKind::instrument, TrackKind::audio}) {
        const Scratch scratch;
        Project song;
        // Both tracks are of one kind. The seed's track of the other kind has nothing to hold and
        // must go, or it would turn up as a third name.
        song.tracks = {std::make_shared<Track>("One", kind), std::make_shared<Track>("Two", kind)};
        LogicWriter::write(song, scratch / "a.logicx", scratch.path());
        const Project back = LogicReader::read(scratch / "a.logicx");
        EXPECT_EQ(names(back.tracks), (std::vector<std::string>{"One", "Two"}));
        for (const TrackPtr& track : back.tracks) EXPECT_EQ(track->kind, kind) << track->name;
        EXPECT_THAT(song.warnings, testing::Not(testing::Contains(testing::HasSubstr("could not be removed"))));
    }
}

TEST(LogicExtras, ProjectEndGrowsByWholeBarsAndNeverShrinks) {
    // The end is rounded up to a whole bar of 3840 ticks and one more bar is added. Tick 3840 is
    // one full bar and gives two, 7680, while 3841 begins the next and gives three, 11520. 200000
    // ticks take 53 bars, and with one more that is 54 times 3840, or 207360.
    const std::pair<int64_t, uint32_t> cases[] = {{0, 3840}, {3840, 7680}, {3841, 11520}, {200000, 207360}};
    for (const auto& [tick, end] : cases) {
        LogicProjectData data = seedData();
        // Sets the end to the song start, where nothing is in the way: the end never shrinks, so
        // the seed's own value could hide the result for a small tick.
        store(data.records.front()->raw, Song::songEnd, 38400u);
        setProjectEnd(data, tick);
        EXPECT_EQ(RecordView(data.records.front()->raw).get(Song::songEnd), end + 38400) << tick;
        // The song record states the end a second time at this offset, and the two must agree.
        EXPECT_EQ(RecordView(data.records.front()->raw).get(Field<uint32_t>{1120}), end + 38400) << tick;
        setProjectEnd(data, 0);
        EXPECT_EQ(RecordView(data.records.front()->raw).get(Song::songEnd), end + 38400) << "it never shrinks";
    }
}

TEST(LogicWriter, SeededWritesRepeatByteForByte) {
    // The variable fixes the random stream that identifiers are drawn from. Without it the two
    // packages would not have to be alike.
    const ScopedVariable seed("TRELL_LOGIC_SEED", "7");
    const Scratch scratch;
    std::vector<Bytes> written;
    // The packages lie in different folders, so the comparison also fails if the path of the
    // output finds its way into the project.
    for (const char* name : {"a/Song.logicx", "b/Song.logicx"}) {
        Project song;
        song.tracks = {instrumentTrack("A", {{0, 1, 60}}), instrumentTrack("B", {{0, 1, 62}}),
                       std::make_shared<Track>("C", TrackKind::audio), std::make_shared<Track>("D", TrackKind::audio),
                       std::make_shared<Track>("Hall", TrackKind::returnTrack)};
        // Slot records carry identifiers of their own: an insert, a send, and the bus the send names.
        auto compressor = std::make_shared<Plugin>("Compressor");
        compressor->stock = StockFX::newStock("compressor", "", {});
        song.tracks[0]->channel->plugins.push_back(compressor);
        song.tracks[0]->channel->sends = {{song.tracks[4], 0.5, SendMode::post}};
        LogicWriter::write(song, scratch / name, scratch.path());
        written.push_back(readFile(scratch / name / "Alternatives/000/ProjectData"));
    }
    EXPECT_EQ(written[0], written[1]);
}

}  // namespace
}  // namespace trell

namespace trell {
namespace {

// A mono 24-bit WAV of `frames` frames: an odd number gives data of odd length.
Path toneFile(const Scratch& scratch, const std::string& name, int64_t frames, int rate = 44100) {
    Bytes pcm;
    for (int64_t i = 0; i < frames; ++i) {
        // The samples climb from -4000000 to 3920000 over 100 frames and start again, which stays
        // within 24 bits with sign, whose limit is 8388607. They are stored with the lowest byte
        // first, as WAV has them.
        const auto sample = static_cast<int32_t>((i % 100) * 80000 - 4000000);
        pcm.push_back(static_cast<uint8_t>(sample & 0xFF));
        pcm.push_back(static_cast<uint8_t>(sample >> 8 & 0xFF));
        pcm.push_back(static_cast<uint8_t>(sample >> 16 & 0xFF));
    }
    return scratch.write(name, wavFile({rate, 1, 24}, pcm));
}

TEST(LogicAudio, OverviewChunkFollowsTheData) {
    const Scratch scratch;
    const Path source = toneFile(scratch, "odd.wav", 1001);
    const Bytes wav = readFile(source);
    LogicAudio::ClipRenderer renderer(44100, {source});
    // The request runs to 10, far past the end of the file, and the result is the 1001 frames that
    // are there and no silence after them.
    EXPECT_EQ(renderer.render({source, 0, 10}, scratch / "clip.wav").frames, 1001);
    const Bytes withOverview = readFile(scratch / "clip.wav");
    // The sound takes 1001 times 3, or 3003 bytes. RIFF chunks begin on even offsets, so a padding
    // byte has to stand between the data and this chunk.
    const auto chunk = lxFind(withOverview, asBytes("LGWV"));
    ASSERT_TRUE(chunk);
    EXPECT_EQ(*chunk % 2, 0) << "the chunk starts on an even offset after the odd data";
    const ByteReader reader(withOverview);
    EXPECT_EQ(reader.at<uint32_t>(*chunk + 4), 8u + 2 * 4);
    EXPECT_EQ(reader.at<uint32_t>(*chunk + 8), 1001u);
    // The size in the RIFF header counts all but its own first 8 bytes, so it must grow with the
    // added chunk or players would stop before it.
    EXPECT_EQ(reader.at<uint32_t>(4), withOverview.size() - 8);
    const LogicAudio::WavFacts facts = LogicAudio::wavInfo(withOverview);
    EXPECT_EQ(facts.frames, 1001);
    EXPECT_EQ(facts.channels, 1);
    // Two bytes less leave the last frame incomplete, and only whole frames count. The size stated
    // in the file must not be believed here.
    EXPECT_EQ(LogicAudio::wavInfo(ByteView(wav).first(wav.size() - 2)).frames, 1000) << "a file cut short";
    EXPECT_EQ(errorOf([] { LogicAudio::wavInfo(asBytes("RIFF....WAVEfmt ")); }), "bad WAV file");
    EXPECT_EQ(errorOf([] { LogicAudio::wavInfo(asBytes("hello")); }), "not a WAV file");
}

// Clips that play their file unchanged are regions of the file as it is, each at its own offset into it; a clip whose
// sound is changed, by a fade here, gets a file of its own.
TEST(LogicWriter, AudioClipsReadBackFromThePackage) {
    const Scratch scratch;
    const Path tone = toneFile(scratch, "tone.wav", 44100);
    Project song;
    auto voice = std::make_shared<Track>("Voice", TrackKind::audio);
    for (double start : {0.0, 4.0}) {
        auto clip = std::make_shared<AudioClip>(start, 1, tone);
        clip->name = "Kick";
        // The two clips start at 0.25 and 0.5 seconds into the file. Each plays half a second, so
        // the second ends just where the one-second file does.
        clip->srcStart = 0.25 + start / 16;
        voice->audioClips.push_back(clip);
    }
    auto kick = std::make_shared<AudioClip>(8, 1, tone);
    kick->name = "kick";
    kick->srcStart = 0.1;
    // The fade makes this clip's sound its own. Its name differs from Kick in case alone, and on a
    // file system that ignores case the two files would be one, so it gets a number.
    kick->fadeIn = 0.01;
    voice->audioClips.push_back(kick);
    song.tracks = {instrumentTrack("Keys", {{0, 1, 60}}), voice};
    const Path package = scratch / "Audio.logicx";
    const Counts counts = LogicWriter::write(song, package, scratch.path());
    EXPECT_EQ(counts.at("audio_regions"), 3);
    EXPECT_EQ(counts.at("sample_rate"), 44100);
    EXPECT_EQ(listFolder(package / "Media/Audio Files"),
              (std::vector<Path>{package / "Media/Audio Files/Kick.wav", package / "Media/Audio Files/kick 3.wav"}))
        << "names differ in more than case";
    EXPECT_EQ(LogicAudio::wavInfo(readFile(package / "Media/Audio Files/Kick.wav")).frames,
              AudioIO::probe(tone).value().frames)
        << "the whole source, once";
    const Project back = LogicReader::read(package);
    ASSERT_EQ(back.tracks.size(), 2u);
    const auto& clips = back.tracks[1]->audioClips;
    ASSERT_EQ(clips.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(fileName(clips[i]->file), "Kick.wav");
        // The offset is worked out from the start that was read back, with the formula used to
        // build the clips, so clips that swapped their offsets fail.
        EXPECT_NEAR(clips[i]->srcStart, 0.25 + clips[i]->start / 16, 1e-4);
        EXPECT_NEAR(clips[i]->srcEnd.value_or(0) - clips[i]->srcStart, 0.5, 1e-3);  // a beat at 120 BPM
    }
    EXPECT_DOUBLE_EQ(clips[1]->start, 4);
    // The fade was rendered from 0.1 seconds on, so the new file begins with that sound and the
    // region starts at its beginning.
    EXPECT_NEAR(clips[2]->srcStart, 0, 1e-9) << "a rendered file holds what its clip plays";
    EXPECT_EQ(fileName(clips[2]->file), "kick 3.wav");
    EXPECT_EQ(back.tracks[0]->midiClips.size(), 1u);
}

// Clips that play the same sound, on one track or several, share one file as Logic's own regions do: the file is
// stored and listed once, and each clip is a region of it with its own number, name, place and colour.
TEST(LogicWriter, ClipsThatPlayOneSoundShareItsFile) {
    const Scratch scratch;
    const Path tone = toneFile(scratch, "tone.wav", 44100);
    // The same bytes at another path. The clip that uses them must share the file of the others,
    // so files are told apart by what they hold and not by where they lie.
    const Path copy = scratch.write("copy/tone.wav", readFile(tone));
    const auto clip = [](double start, const Path& file, double from, const char* name, const char* colour) {
        auto made = std::make_shared<AudioClip>(start, 1, file);
        made->srcStart = from;
        made->name = name;
        made->color = colour;
        return made;
    };
    Project song;
    auto drums = std::make_shared<Track>("Drums", TrackKind::audio);
    drums->audioClips = {clip(0, tone, 0.25, "Loop", "#FF0000"), clip(4, tone, 0.5, "Other", "#00FF00"),
                         clip(8, copy, 0.25, "Loop", "#0000FF")};
    // With a fade the sound is no longer that of the source, so this clip gives the second file.
    drums->audioClips[1]->fadeOut = 0.01;  // a sound of its own
    auto perc = std::make_shared<Track>("Perc", TrackKind::audio);
    perc->audioClips = {clip(2, tone, 0.25, "Fill", "#FFFF00")};
    song.tracks = {drums, perc};
    const Path package = scratch / "Shared.logicx";
    const Counts counts = LogicWriter::write(song, package, scratch.path());
    EXPECT_EQ(counts.at("audio_regions"), 4);
    EXPECT_EQ(listFolder(package / "Media/Audio Files"),
              (std::vector<Path>{package / "Media/Audio Files/Loop.wav", package / "Media/Audio Files/Other.wav"}));
    const auto meta = PropertyList::parse(readFile(package / "Alternatives/000/MetaData.plist")).value();
    // Two files for four clips: the package's own list must name a shared file once, just as the
    // folder holds it once.
    ASSERT_EQ(meta["AudioFiles"].elements().size(), 2u);

    // One file record for each file, and after it a region record for each clip, numbered within its file.
    std::vector<std::string> records;
    const Bytes projectData = readFile(package / "Alternatives/000/ProjectData");
    for (const LRecord& record : ProjectDataFile::parse(projectData)) {
        const RecordView view(record);
        // The upper bits of the reference number the file, and a region's own number lies in the
        // upper 16 bits of subRef. Both are needed to tell the regions of one file apart.
        if (record.tag == Tag::audioFile) records.push_back(fmt::format("file {}", view.headerRef() >> 18));
        if (record.tag == Tag::audioRegion) {
            const int64_t number = view.get(AudioRegion::subRef) >> 16;
            // The name lies inside the record, padded to an even length, and pushes the fields
            // after it back. The region number is therefore read at its stated offset plus that
            // length.
            const int64_t after = paddedLength(view.get(AudioRegion::nameLength));
            records.push_back(fmt::format("region {}:{} ({})", view.headerRef() >> 18, number,
                                          view.get(Field<uint32_t>{AudioRegion::regionNumber.offset + after})));
        }
    }
    // Three regions belong to the first file, as the clips Loop, Loop from the copy and Fill all
    // play it, and the faded clip has the second file to itself. The numbers start again at 0 for
    // each file.
    EXPECT_EQ(records, (std::vector<std::string>{"file 0", "region 0:0 (0)", "region 0:1 (1)", "region 0:2 (2)",
                                                 "file 1", "region 1:0 (0)"}));

    const Project back = LogicReader::read(package);
    ASSERT_EQ(back.tracks.size(), 2u);
    const auto& drumClips = back.tracks[0]->audioClips;
    ASSERT_EQ(drumClips.size(), 3u);
    ASSERT_EQ(back.tracks[1]->audioClips.size(), 1u);
    const AudioClip& fill = *back.tracks[1]->audioClips[0];
    std::vector<std::tuple<double, std::string, std::string, std::string>> read;
    // The second Loop comes back as Loop 2, since the names of regions must differ too. Name,
    // place and colour stay those of the clip even where the file is shared.
    for (const AudioClipPtr& each : {drumClips[0], drumClips[1], drumClips[2], back.tracks[1]->audioClips[0]})
        read.emplace_back(each->start, fileName(each->file), each->name, each->color.value_or(""));
    const auto hex = [](const char* colour) { return Colours::logicHex(Colours::logicIndex(colour)).value_or(""); };
    EXPECT_EQ(read, (std::vector<std::tuple<double, std::string, std::string, std::string>>{
                        {0, "Loop.wav", "Loop", hex("#FF0000")},
                        {4, "Other.wav", "Other", hex("#00FF00")},
                        {8, "Loop.wav", "Loop 2", hex("#0000FF")},
                        {2, "Loop.wav", "Fill", hex("#FFFF00")}}));
    EXPECT_NEAR(fill.srcEnd.value_or(0) - fill.srcStart, 0.5, 1e-3) << "each region plays its clip's part";
}

// A mono track stays mono where its files are; a stereo file, or a stereo track, keeps it stereo.
TEST(LogicWriter, MonoTracksStayMono) {
    const Scratch scratch;
    const Path mono = toneFile(scratch, "mono.wav", 4410);
    // A frame of two 24-bit samples takes 6 bytes, which gives 4410 silent frames.
    const Path stereo = scratch.write("stereo.wav", wavFile({44100, 2, 24}, Bytes(4410 * 6, 0)));
    // The last number is the width expected back. A mono track with a stereo file is the one case
    // that changes, from 1 to 2, and the warning at the end names it. The empty track has no file
    // to go by and keeps its own setting.
    const std::tuple<const char*, int, std::optional<Path>, int> cases[] = {
        {"Mono", 1, mono, 1}, {"Mono, stereo file", 1, stereo, 2}, {"Stereo", 2, mono, 2}, {"Mono, empty", 1, {}, 1}};
    Project song;
    for (const auto& [name, channels, file, expected] : cases) {
        auto track = std::make_shared<Track>(name, TrackKind::audio);
        track->channel->audioChannels = channels;
        if (file) track->audioClips = {std::make_shared<AudioClip>(0, 1, *file)};
        song.tracks.push_back(track);
    }
    LogicWriter::write(song, scratch / "Mono.logicx", scratch.path());
    const Project back = LogicReader::read(scratch / "Mono.logicx");
    ASSERT_EQ(back.tracks.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(back.tracks[i]->name, std::get<0>(cases[i]));
        EXPECT_EQ(back.tracks[i]->channel->audioChannels, std::get<3>(cases[i])) << std::get<0>(cases[i]);
    }
    EXPECT_THAT(song.warnings, Contains(HasSubstr("1 mono track written stereo: Mono, stereo file")));
}

// A clip that starts where its file has ended plays nothing: it is left out, and said to be.
TEST(LogicWriter, LeavesOutAClipThatStartsPastItsFile) {
    const Scratch scratch;
    const Path tone = toneFile(scratch, "tone.wav", 4410);
    Project song;
    const auto voice = std::make_shared<Track>("Voice", TrackKind::audio);
    song.tracks.push_back(voice);
    // The number serves as place in the song and as offset into the file. The file lasts 0.1
    // seconds, so an offset of 0 plays and one of 5 seconds has nothing left to play.
    for (const double from : {0.0, 5.0}) {
        auto clip = std::make_shared<AudioClip>(from, 1, tone);
        clip->name = from == 0 ? "Played" : "Past";
        clip->srcStart = from;
        voice->audioClips.push_back(clip);
    }
    LogicWriter::write(song, scratch / "Past.logicx", scratch.path());
    EXPECT_THAT(song.lost, Contains("audio clip 'Past' left out: it starts at or past the end of its file"));
    const Project back = LogicReader::read(scratch / "Past.logicx");
    ASSERT_EQ(back.tracks.size(), 1u);
    EXPECT_EQ(back.tracks[0]->audioClips.size(), 1u);
}

// An AIFF of 16-bit mono samples at 8000 Hz, its rate an 80-bit float.
Bytes aiffFile(const Bytes& bigEndianSamples) {
    ByteWriter common(std::endian::big), file(std::endian::big);
    // The COMM chunk holds the channel count, the number of frames and the sample size. A frame is
    // one 16-bit sample here, hence the division by 2.
    common.put<uint16_t>(1).put<uint32_t>(static_cast<uint32_t>(bigEndianSamples.size() / 2)).put<uint16_t>(16);
    // The exponent 0x400B less its bias of 16383 is 12, and the mantissa 0xFA stands for 1.953125.
    // 4096 times 1.953125 is 8000.
    common.putBytes(Bytes{0x40, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0});
    // Counts what follows the size field: the type AIFF, both chunk headers of 8 bytes, the COMM
    // data, the 8 bytes ahead of the samples in SSND and the samples.
    const int64_t size = 4 + 8 + common.size() + 8 + 8 + std::ssize(bigEndianSamples);
    file.putText("FORM").put<uint32_t>(static_cast<uint32_t>(size)).putText("AIFF");
    file.putText("COMM").put<uint32_t>(static_cast<uint32_t>(common.size())).putBytes(common.bytes());
    file.putText("SSND").put<uint32_t>(static_cast<uint32_t>(8 + bigEndianSamples.size())).putZeros(8);
    file.putBytes(bigEndianSamples);
    return file.take();
}

// A source that ends before the length it states plays what it holds, and says which file it was and what it lacks,
// a WAV file as an AIFF file; one cut right after its header plays nothing.
TEST(LogicWriter, SaysWhichSourceIsCutShort) {
    const Scratch scratch;
    // 2000 bytes are 1000 frames of 16 bits, or 0.125 seconds at 8000 Hz. Without the last 1000
    // bytes 500 frames are left, which is 0.0625 seconds and printed as 0.062.
    const Bytes samples(2000, 0x10);
    const Bytes wav = wavFile({8000, 1, 16}, samples), aiff = aiffFile(samples);
    const auto cut = [](const Bytes& file, int64_t size) { return Bytes(file.begin(), file.begin() + size); };
    const std::tuple<const char*, Bytes, std::string> cases[] = {
        {"half.wav", cut(wav, std::ssize(wav) - 1000), "it holds 0.062 of its 0.125 seconds (500 frames missing)"},
        {"half.aif", cut(aiff, std::ssize(aiff) - 1000), "it holds 0.062 of its 0.125 seconds (500 frames missing)"},
        {"header.aif", cut(aiff, std::ssize(aiff) - 2000), "it holds 0.000 of its 0.125 seconds (1000 frames missing)"},
        {"whole.aif", aiff, ""}};
    for (const auto& [name, bytes, said] : cases) {
        Project song;
        // A quarter of a beat at 120 BPM is 0.125 seconds, the whole length that the file states,
        // so the clip asks for the part that is cut off.
        addTrack(song, "Voice", TrackKind::audio)
            ->audioClips.push_back(std::make_shared<AudioClip>(0, 0.25, scratch.write(name, bytes)));
        LogicWriter::write(song, scratch / (std::string(name) + ".logicx"), scratch.path());
        // Looks for the warning by its opening words, since the song gets other warnings from the
        // same write. For the whole file there must be none.
        const auto warned =
            std::ranges::find_if(song.warnings, [](const std::string& w) { return w.starts_with("audio file"); });
        if (said.empty()) {
            EXPECT_EQ(warned, song.warnings.end()) << name;
            continue;
        }
        ASSERT_NE(warned, song.warnings.end()) << name;
        EXPECT_EQ(
            *warned,
            fmt::format("audio file '{}' ends before its stated length: {}; its clips play what it holds", name, said));
    }
}

// Logic's region fades are not written: the clip's file plays them, on a plain and on a stretched clip.
TEST(LogicWriter, AudioClipFadesPlayInTheirFiles) {
    const Scratch scratch;
    Bytes pcm;
    for (int64_t i = 0; i < 44100; ++i) append(pcm, Bytes{0x00, 0x00, 0x40});  // a constant half scale
    const Path level = scratch.write("level.wav", wavFile({44100, 1, 24}, pcm));
    Project song;
    auto voice = std::make_shared<Track>("Voice", TrackKind::audio);
    auto plain = std::make_shared<AudioClip>(0, 1, level);  // half a second at 120 BPM
    plain->fadeIn = 0.1;
    plain->fadeOut = 0.05;
    auto stretched = std::make_shared<AudioClip>(4, 1, level);
    stretched->followsTempo = true;
    // The clip is one beat long, half a second at 120 BPM, but plays a quarter of a second of the
    // file and follows the tempo, so the sound is stretched.
    stretched->srcEnd = 0.25;  // stretched to twice its length
    stretched->fadeIn = 0.1;
    voice->audioClips = {plain, stretched};
    song.tracks = {voice};
    LogicWriter::write(song, scratch / "Fades.logicx", scratch.path());
    EXPECT_THAT(song.warnings, testing::Contains("the fades of 2 audio clips rendered into their files (Logic's "
                                                 "region fades are not written)"));
    // Finds the data chunk, skips its 8 bytes of tag and size and reads three bytes for the frame.
    // The highest byte is read with its sign, so that negative samples come out negative, and the
    // sum is scaled to the range from -1 to 1.
    const auto sampleAt = [](const Bytes& wav, int64_t frame) {
        const ByteReader reader(wav);
        const auto at = lxFind(wav, asBytes("data")).value() + 8 + 3 * frame;
        return (reader.at<uint8_t>(at) | reader.at<uint8_t>(at + 1) << 8 | reader.at<int8_t>(at + 2) << 16) /
               double(1 << 23);
    };
    for (const char* file : {"level.wav", "level 2.wav"}) {
        const Bytes wav = readFile(scratch / "Fades.logicx/Media/Audio Files" / file);
        const int64_t frames = LogicAudio::wavInfo(wav).frames;
        // Half a second has 22050 frames. This must hold before the samples are read, as frame
        // 8000 could otherwise lie outside the file.
        ASSERT_GT(frames, 22000) << file;
        EXPECT_NEAR(sampleAt(wav, 0), 0, 0.01) << file;  // a stretch rings a little
        // The fade in lasts 0.1 seconds or 4410 frames, so at frame 2205 the level of 0.5 is
        // halved. Frame 8000 lies after it and before the fade out of the plain clip, which starts
        // at 19845.
        EXPECT_NEAR(sampleAt(wav, 2205), 0.25, 0.02) << file << ": halfway through the fade in";
        EXPECT_NEAR(sampleAt(wav, 8000), 0.5, 0.02) << file;
    }
    const Bytes plainWav = readFile(scratch / "Fades.logicx/Media/Audio Files/level.wav");
    EXPECT_NEAR(sampleAt(plainWav, LogicAudio::wavInfo(plainWav).frames - 1), 0, 1e-3)
        << "the fade out ends in silence";
}

// The names as the package holds them: tag, then the UTF-8 bytes after each length field.
std::vector<std::pair<std::string, std::string>> writtenNames(const Path& package) {
    const Bytes file = readFile(package / "Alternatives/000/ProjectData");
    // The offsets point at the first byte of the text, and the 16-bit length stands in the two
    // bytes ahead of it.
    const std::pair<std::string_view, int64_t> fields[] = {
        {Tag::object, Object::name}, {Tag::sequence, Sequence::name}, {Tag::audioRegion, AudioRegion::name}};
    std::vector<std::pair<std::string, std::string>> names;
    for (const LRecord& record : ProjectDataFile::parse(file)) {
        for (const auto& [tag, at] : fields) {
            // A record that ends before its name is passed over, as the length field could not be
            // read from it.
            if (record.tag != tag || std::ssize(record.raw) < at) continue;
            const int64_t length = RecordView(record).get(Field<uint16_t>{at - 2});
            names.emplace_back(tag, asText(RecordView(record).bytes(at, at + length)));
        }
    }
    return names;
}

// Logic keeps track and region names as UTF-8, their length fields counting bytes; long names as real projects hold
// them, a name longer than the records take cut with a warning, no character cut apart.
TEST(LogicWriter, NamesInAnyScriptReadBack) {
    const Scratch scratch;
    // One character short of the limit, then a flag made of two code points, then two letters too
    // many. The limit counts the flag as one character, so it is the last that fits and must be
    // kept whole.
    const std::string flagAtTheCut = std::string(trackNameLength - 1, 'x') + "\U0001F1EF\U0001F1F5" + "zz";
    const std::string long74 = "Strings Ensemble, Second Violins, Pizzicato, Close Microphones (Layer 2 b)";
    ASSERT_EQ(long74.size(), 74u);
    Project song;
    for (const std::string name :
         {"ベース", "钢琴", "Überspür Größe", "Drums \U0001F941", flagAtTheCut.c_str(), long74.c_str()}) {
        song.tracks.push_back(instrumentTrack(name, {{0, 1, 60}}));
        // The region has the track's name and a number. It is expected in full even where the
        // track's name is cut, so the limit on track names does not hold for regions.
        song.tracks.back()->midiClips[0]->name = name + " 1";
    }
    auto voice = std::make_shared<Track>("ボーカル", TrackKind::audio);
    voice->audioClips = {std::make_shared<AudioClip>(0, 1, toneFile(scratch, "tone.wav", 4410))};
    voice->audioClips[0]->name = "サビ";
    song.tracks.push_back(voice);
    LogicWriter::write(song, scratch / "Names.logicx", scratch.path());
    const std::string cut = std::string(trackNameLength - 1, 'x') + "\U0001F1EF\U0001F1F5";
    EXPECT_THAT(writtenNames(scratch / "Names.logicx"),
                testing::IsSupersetOf(std::vector<std::pair<std::string, std::string>>{{"ivnE", "ベース"},
                                                                                       {"ivnE", "钢琴"},
                                                                                       {"ivnE", "Überspür Größe"},
                                                                                       {"ivnE", "Drums \U0001F941"},
                                                                                       {"ivnE", cut},
                                                                                       {"ivnE", long74},
                                                                                       {"ivnE", "ボーカル"},
                                                                                       {"qeSM", "ベース 1"},
                                                                                       {"qeSM", "Drums \U0001F941 1"},
                                                                                       {"qeSM", flagAtTheCut + " 1"},
                                                                                       {"gRuA", "サビ"}}));
    EXPECT_THAT(song.warnings, testing::Not(testing::Contains(testing::HasSubstr("written as"))));
    // The warning gives the full name, so that the user can find the track in the song, and the
    // number of characters kept.
    EXPECT_THAT(song.warnings,
                testing::Contains(fmt::format("track '{}' written with the first {} characters of its name",
                                              flagAtTheCut, trackNameLength)));
    EXPECT_THAT(song.warnings, testing::Not(testing::Contains(testing::HasSubstr(long74))));
    const Project back = LogicReader::read(scratch / "Names.logicx");
    // The order is left open here, as the check is about the spelling of the names.
    EXPECT_THAT(names(back.tracks), testing::UnorderedElementsAre("ベース", "钢琴", "Überspür Größe",
                                                                  "Drums \U0001F941", cut, long74, "ボーカル"));
    std::vector<std::string> clips;
    for (const TrackPtr& track : back.tracks) {
        for (const MidiClipPtr& clip : track->midiClips) clips.push_back(clip->name);
        for (const AudioClipPtr& clip : track->audioClips) clips.push_back(clip->name);
    }
    EXPECT_THAT(clips, testing::UnorderedElementsAre("ベース 1", "钢琴 1", "Überspür Größe 1", "Drums \U0001F941 1",
                                                     flagAtTheCut + " 1", long74 + " 1", "サビ"));
}

// Beside two tracks Bass, whose second is written under an alias until the names are put back, a track named like
// that alias keeps its own name and strip.
TEST(LogicWriter, TracksNamedLikeAnAliasKeepTheirOwnStrip) {
    const std::string likeAnAlias = std::string("Bass") + aliasMark + "2";
    Project song;
    song.tracks = {instrumentTrack("Bass", {{0, 1, 36}}), instrumentTrack("Bass", {{0, 1, 38}}),
                   instrumentTrack(likeAnAlias, {{0, 1, 40}})};
    // Each track has its own volume and pan. If the track that looks like an alias shared a strip
    // with the second Bass, one of the two would read back with the other's values. 32/63 is a
    // whole step on the right side, so it can be compared exactly.
    const double volumes[] = {1.0, 0.5, 0.25}, pans[] = {0, -0.5, 32.0 / 63};
    for (size_t i = 0; i < 3; ++i) {
        song.tracks[i]->channel->volume = volumes[i];
        song.tracks[i]->channel->pan = pans[i];
    }
    const Scratch scratch;
    LogicWriter::write(song, scratch / "Alias.logicx", scratch.path());
    const Project back = LogicReader::read(scratch / "Alias.logicx");
    ASSERT_EQ(names(back.tracks), (std::vector<std::string>{"Bass", "Bass", likeAnAlias}));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(back.tracks[i]->channel->volume, volumes[i], 1e-3) << i;
        EXPECT_DOUBLE_EQ(back.tracks[i]->channel->pan, pans[i]) << i;
        // The keys 36, 38 and 40 follow the order of the tracks, so this finds a region that went
        // to the track of a similar name.
        EXPECT_EQ(back.tracks[i]->midiClips.at(0)->notes.at(0).key, 36 + 2 * int(i)) << i;
    }
}

// A stack named like a track goes under an alias, which is not the name of another track either.
TEST(LogicWriter, StackAliasesAreNoTracksName) {
    const std::string likeTheStacksAlias = std::string("Bass") + aliasMark + "4";
    Project song;
    auto group = std::make_shared<Track>("Bass", TrackKind::group);
    group->children = {instrumentTrack("Keys", {{0, 1, 60}})};
    song.tracks = {instrumentTrack("Bass", {{0, 1, 36}}), instrumentTrack(likeTheStacksAlias, {{0, 1, 40}}), group};
    const Scratch scratch;
    LogicWriter::write(song, scratch / "Alias.logicx", scratch.path());
    const Project back = LogicReader::read(scratch / "Alias.logicx");
    EXPECT_THAT(names(back.allTracks()), testing::UnorderedElementsAre("Bass", likeTheStacksAlias, "Bass", "Keys"));
    // The stack is looked for by its children, as a search for Bass could also give the instrument
    // track of that name.
    const auto stack =
        std::ranges::find_if(back.tracks, [](const TrackPtr& track) { return !track->children.empty(); });
    ASSERT_NE(stack, back.tracks.end());
    EXPECT_EQ((*stack)->name, "Bass");
    EXPECT_EQ(names((*stack)->children), std::vector<std::string>{"Keys"});
}

// A muted clip is left out, so it does not choose the project's rate either.
TEST(LogicWriter, MutedClipsChooseNoRate) {
    const Scratch scratch;
    Project song;
    auto voice = std::make_shared<Track>("Voice", TrackKind::audio);
    // The muted clip comes first and has another rate than the clip that plays. If it had a say,
    // the project would be at 48000 Hz.
    auto muted = std::make_shared<AudioClip>(0, 1, toneFile(scratch, "fast.wav", 4800, 48000));
    muted->muted = true;
    voice->audioClips = {muted, std::make_shared<AudioClip>(4, 1, toneFile(scratch, "tone.wav", 4410))};
    song.tracks = {voice};
    const Counts counts = LogicWriter::write(song, scratch / "Muted.logicx", scratch.path());
    EXPECT_EQ(counts.at("audio_regions"), 1);
    EXPECT_EQ(counts.at("sample_rate"), 44100);
    EXPECT_THAT(song.warnings, testing::Contains("1 muted audio clip left out (the Logic writer has no audio region "
                                                 "mute)"));
}

// Logic holds no region before the song start and no marker more than 40 beats before it: what lies earlier is cut
// at beat 0 or moved there, and everything else keeps its place.
// A clip that starts just before the song start, as one read from a region whose drummer plays early, is that region
// again: its early note plays before the region, and reads back where it was.
TEST(LogicWriter, KeepsTheNotesARegionPlaysJustBeforeTheSongStart) {
    const Scratch scratch;
    Project song;
    // The second note lies 0.099 beats into a clip that starts at -0.099, which is the song start
    // itself. The first one sounds at the start of the clip, ahead of beat 0.
    song.tracks = {instrumentTrack("Drums", {{0, 0.5, 36}, {0.099, 1, 38}}, -0.099)};
    LogicWriter::write(song, scratch / "Early.logicx", scratch.path());
    // Nothing is cut from this clip, so nothing may be said about a cut either.
    EXPECT_THAT(song.warnings, Not(Contains(HasSubstr("before the song start"))));
    const Project back = LogicReader::read(scratch / "Early.logicx");
    ASSERT_EQ(back.tracks.size(), 1u);
    ASSERT_EQ(back.tracks[0]->midiClips.size(), 1u);
    const MidiClip& clip = *back.tracks[0]->midiClips[0];
    EXPECT_NEAR(clip.start, -0.099, 1.0 / 960);
    ASSERT_EQ(clip.notes.size(), 2u);
    EXPECT_EQ(clip.notes[0].time, 0);
    // The sum of clip start and note time is the place in the song. It must be beat 0 within one
    // tick, whatever start the region was given.
    EXPECT_NEAR(clip.start + clip.notes[1].time, 0, 1.0 / 960);
}

TEST(LogicWriter, WritesWhatPlaysFromTheSongStart) {
    const Scratch scratch;
    Project song;
    // At -2 beats: a note wholly before the song start, one across it and one after it.
    auto keys = instrumentTrack("Keys", {{0, 1, 60}, {1.5, 1, 62}, {3, 1, 64}}, -2);
    // Ends at beat -16 and so lies wholly before the song start. It is left out, while the clip
    // before it is cut.
    keys->midiClips.push_back(std::make_shared<MidiClip>(-20, 4));
    auto voice = std::make_shared<Track>("Voice", TrackKind::audio);
    voice->audioClips.push_back(std::make_shared<AudioClip>(-1, 2, toneFile(scratch, "tone.wav", 44100)));
    song.tracks = {keys, voice};
    // The first marker lies within the 40 beats that Logic allows and stays at -2. The second is
    // 10 beats too early and moves to 0, ahead of the one at beat 4.
    song.markers = {{-2, "Count-in"}, {-50, "Far"}, {4, "Verse"}};
    LogicWriter::write(song, scratch / "Early.logicx", scratch.path());
    EXPECT_THAT(song.warnings,
                testing::IsSupersetOf({"1 MIDI clip that starts before the song start cut at beat 0 (Logic holds no "
                                       "region before it)",
                                       "1 MIDI clip that ends before the song start left out (Logic holds no region "
                                       "before it)",
                                       "2 notes before the song start left out or cut at beat 0 with their clips",
                                       "1 audio clip that starts before the song start cut at beat 0 (Logic holds no "
                                       "region before it)",
                                       "marker 'Far' at beat -50 moved to the song start (Logic holds no marker more "
                                       "than 40 beats before it)"}));
    EXPECT_DOUBLE_EQ(keys->midiClips[0]->start, -2) << "the song stays as it was";

    const Project back = LogicReader::read(scratch / "Early.logicx");
    ASSERT_EQ(back.tracks.size(), 2u);
    ASSERT_EQ(back.tracks[0]->midiClips.size(), 1u);
    const MidiClip& clip = *back.tracks[0]->midiClips[0];
    EXPECT_DOUBLE_EQ(clip.start, 0);
    // The clip ran from -2 to 6, so 6 beats are left after the cut.
    EXPECT_DOUBLE_EQ(clip.length, 6);
    ASSERT_EQ(clip.notes.size(), 2u);
    // This note ran from -0.5 to 0.5, so its second half is left and starts at 0. The note from 1
    // to 2 keeps its place and length, now counted from the new start of the clip.
    EXPECT_EQ(clip.notes[0], (Note{0, 0.5, 62, 90}));
    EXPECT_EQ(clip.notes[1], (Note{1, 1, 64, 90}));
    ASSERT_EQ(back.tracks[1]->audioClips.size(), 1u);
    const AudioClip& audio = *back.tracks[1]->audioClips[0];
    EXPECT_DOUBLE_EQ(audio.start, 0);
    EXPECT_NEAR(audio.srcEnd.value_or(0) - audio.srcStart, 0.5, 1e-3) << "the beat after the song start, at 120 BPM";
    std::vector<std::pair<double, std::string>> markers;
    for (const Marker& marker : back.markers) markers.emplace_back(marker.beat, marker.name);
    EXPECT_EQ(markers, (std::vector<std::pair<double, std::string>>{{-2, "Count-in"}, {0, "Far"}, {4, "Verse"}}));
}

// A tempo change more than 40 beats before the song start, or a signature before it, goes to the song start where it
// is still in force there, and is left out where a later one replaces it first.
TEST(LogicWriter, MovesTimingLogicCannotHoldToTheSongStart) {
    Project song;
    // All of the first three lie more than 40 beats before the start. 90 BPM at -45 is the last of
    // them and in force at beat 0, so it moves there, and the two before it would never be heard.
    song.tempo = {{-60, 80}, {-50, 85}, {-45, 90}, {4, 140}};
    // A signature may not lie before the song start at all, so even the one at -20 moves to it,
    // where a tempo change at the same beat could have stayed.
    song.meter = {{-60, 5, 4}, {-20, 6, 8}, {4, 4, 4}};
    song.tracks = {instrumentTrack("Keys", {{0, 1, 60}})};
    const Scratch scratch;
    LogicWriter::write(song, scratch / "Early.logicx", scratch.path());
    EXPECT_THAT(song.warnings,
                testing::IsSupersetOf({"tempo 80 BPM at beat -60 left out: a later one is in force at the song start "
                                       "(Logic holds no tempo change more than 40 beats before it)",
                                       "tempo 85 BPM at beat -50 left out: a later one is in force at the song start "
                                       "(Logic holds no tempo change more than 40 beats before it)",
                                       "tempo 90 BPM at beat -45 moved to the song start (Logic holds no tempo change "
                                       "more than 40 beats before it)",
                                       "time signature 5/4 at beat -60 left out: a later one is in force at the song "
                                       "start (Logic holds no time signature before it)",
                                       "time signature 6/8 at beat -20 moved to the song start (Logic holds no time "
                                       "signature before it)"}));
    EXPECT_EQ(song.tempo.front(), (TempoPoint{-60, 80})) << "the song stays as it was";
    const auto meta = PropertyList::parse(readFile(scratch / "Early.logicx/Alternatives/000/MetaData.plist")).value();
    // The package's metadata must state the values that hold at the song start after the move, not
    // the first ones in the song.
    EXPECT_EQ(meta["BeatsPerMinute"].number(), 90);
    EXPECT_EQ(meta["SongSignatureNumerator"].integer(), 6);
    EXPECT_EQ(meta["SongSignatureDenominator"].integer(), 8);
    const Project back = LogicReader::read(scratch / "Early.logicx");
    EXPECT_EQ(back.tempo, (std::vector<TempoPoint>{{0, 90}, {4, 140}}));
    EXPECT_EQ(back.meter, (std::vector<MeterPoint>{{0, 6, 8}, {4, 4, 4}}));
}

// A note may reach far past its clip; where it passes the end of Logic's range it is cut there, and one that starts
// past it, or too far before its clip, is left out.
// A note ends on the tick nearest its end, not its start's tick plus its rounded length: notes that meet between two
// ticks meet in Logic too, and a repeated key is not held into its next note, in a region on the song and in one cut
// at the song start alike.
TEST(LogicWriter, NotesThatMeetStillMeet) {
    struct Case {
        double clipStart;
        std::vector<std::tuple<double, double, int>> notes;  // each ends where the next starts
    };
    // In the first case the note starts at tick 0.576, rounded to 1, and its length of 960.576
    // ticks rounds to 961. Added up that is 962, while the next note starts at 961.152, rounded to
    // 961, and would be overlapped by one tick. Rounding the end itself gives 961 for both.
    const std::vector<Case> cases{
        {0, {{0.0006, 1.0006, 60}, {1.0012, 0.5, 60}}},
        {4.0003, {{6.005859, 2.021648, 58}, {8.027507, 1.502604, 49}, {9.530111, 1, 48}}},
        {-2.0007, {{2.0014, 1.0006, 36}, {3.002, 1, 36}}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.clipStart);
        Project song;
        song.tracks = {instrumentTrack("Bass", each.notes, each.clipStart)};
        const Scratch scratch;
        LogicWriter::write(song, scratch / "Meet.logicx", scratch.path());
        const Project back = LogicReader::read(scratch / "Meet.logicx");
        ASSERT_EQ(back.tracks.size(), 1u);
        const MidiClip& clip = *back.tracks[0]->midiClips.at(0);
        ASSERT_EQ(clip.notes.size(), each.notes.size());
        for (size_t i = 0; i + 1 < clip.notes.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_GT(clip.notes[i].duration, 0);
            // Measured within the clip as it was read back, so the sum holds as well for the last
            // case, whose region was cut at beat 0.
            EXPECT_NEAR(clip.notes[i].time + clip.notes[i].duration, clip.notes[i + 1].time, 1e-9);
        }
    }
}

TEST(LogicWriter, CutsNotesWhereLogicsRangeEnds) {
    Project song;
    // The first note is cut to a million beats and the second is kept. The ones at 1e6 and 1e300
    // start at or past the end, and the one at -41 lies too far before the clip. 1e300 fits no
    // integer tick, so the range has to be checked before the conversion.
    song.tracks = {instrumentTrack("Drone", {{0, 4.5e6, 36}, {1, 1, 38}, {1e6, 1, 40}, {1e300, 1, 41}, {-41, 1, 42}})};
    const Scratch scratch;
    const Counts counts = LogicWriter::write(song, scratch / "Long.logicx", scratch.path());
    // The cut note still counts as written. The three notes in the first warning are the cut one
    // and the two that start too late.
    EXPECT_EQ(counts.at("notes"), 2);
    EXPECT_THAT(song.warnings,
                testing::IsSupersetOf({"3 notes that reach past beat 1000000, where Logic's range ends, left out or "
                                       "cut there",
                                       "1 note more than 40 beats before the start of its clip left out (Logic "
                                       "holds none there)"}));
    const Project back = LogicReader::read(scratch / "Long.logicx");
    ASSERT_EQ(back.tracks.size(), 1u);
    const auto& notes = back.tracks[0]->midiClips.at(0)->notes;
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_DOUBLE_EQ(notes[0].duration, 1e6);
    EXPECT_DOUBLE_EQ(notes[1].duration, 1);
}

}  // namespace
}  // namespace trell

namespace trell {
namespace {

// Every region of the rich song comes back on the track it was on, with its notes, and the song is as it was.
TEST(LogicWriter, RichSongKeepsEveryRegionOnItsTrack) {
    const Scratch scratch;
    Project song = richSong(scratch.path());
    // Its curves stay as the writer drew them; nothing else changes.
    LogicAutomation::fitLogicCurves(song);
    flattenCurves(song, "Logic");
    // Taken after the curves are fitted and flattened, as the write would otherwise be blamed for
    // changes that these two steps made.
    const std::string before = songText(song);
    LogicWriter::write(song, scratch / "Rich.logicx", scratch.path());
    EXPECT_EQ(songText(song), before) << "the writer gives the song back as it found it";
    const Project back = LogicReader::read(scratch / "Rich.logicx");
    std::map<std::string, TrackPtr> written;
    for (const TrackPtr& track : back.allTracks()) written.emplace(track->name, track);
    for (const TrackPtr& track : song.allTracks()) {
        // A track without clips is passed over, as there is no region of it to compare.
        if (track->midiClips.empty() && track->audioClips.empty()) continue;
        const auto found = written.find(track->name);
        ASSERT_NE(found, written.end()) << track->name;
        ASSERT_EQ(found->second->midiClips.size(), track->midiClips.size()) << track->name;
        for (size_t i = 0; i < track->midiClips.size(); ++i) {
            EXPECT_DOUBLE_EQ(found->second->midiClips[i]->start, track->midiClips[i]->start) << track->name;
            EXPECT_EQ(found->second->midiClips[i]->notes.size(), track->midiClips[i]->notes.size()) << track->name;
        }
        // Muted audio clips are not written, so they must not be counted, while the MIDI clips
        // above are all expected, muted or not.
        const auto unmuted = std::ranges::count_if(track->audioClips, [](const auto& clip) { return !clip->muted; });
        EXPECT_EQ(std::ssize(found->second->audioClips), unmuted) << track->name;
    }
    for (const std::string& warning : song.warnings) EXPECT_FALSE(containsText(warning, "no automation holder"));
}

// What a first write leaves out stays out, and what it keeps comes back as it was: the second and third generation
// are the same song.
TEST(LogicWriter, LaterGenerationsAreTheSameSong) {
    const Scratch scratch;
    Project song = richSong(scratch / "media");
    std::vector<std::string> texts;
    for (int generation = 1; generation <= 3; ++generation) {
        // Each generation gets a folder of its own, since a package is never written over an older
        // one.
        const Path package = scratch / std::to_string(generation) / "Song.logicx";
        LogicWriter::write(song, package, scratch.path());
        song = LogicReader::read(package);
        texts.push_back(songText(song));
    }
    // The first reading is not part of the comparison, as it may still differ from the second in
    // what the first write settled.
    EXPECT_EQ(texts[1], texts[2]);
}

}  // namespace
}  // namespace trell

namespace trell {
namespace {

// Gives the first lane of the kind or null. The lane belongs to the channel, so the pointer is
// good for as long as the song that was read is kept.
const Automation* laneOf(const Channel& channel, AutoKind kind) {
    for (const AutomationPtr& lane : channel.automation)
        if (lane->target.kind == kind) return lane.get();
    return nullptr;
}

TEST(LogicWriter, VolumePanAndMuteLanesReadBack) {
    Project song;
    song.tracks = {instrumentTrack("Lead", {{0, 1, 60}}), std::make_shared<Track>("Voice", TrackKind::audio)};
    Channel& lead = *song.tracks[0]->channel;
    // A ramp from 0 dB down to -12 dB over two bars, then a held level.
    lead.automation.push_back(std::make_shared<Automation>(
        AutoTarget{AutoKind::volume}, std::vector<AutoPoint>{{0, 1.0}, {8, 0.25}, {12, 0.25, true}}));
    lead.automation.push_back(
        std::make_shared<Automation>(AutoTarget{AutoKind::pan}, std::vector<AutoPoint>{{0, -1.0}, {4, 1.0}}));
    song.tracks[1]->channel->automation.push_back(std::make_shared<Automation>(
        AutoTarget{AutoKind::mute}, std::vector<AutoPoint>{{0, 0.0, true}, {2, 1.0, true}}));
    // Tempo cannot be written as a lane of a track. It stands beside the mute lane to show that a
    // lane that is refused does not take its neighbours with it.
    song.tracks[1]->channel->automation.push_back(
        std::make_shared<Automation>(AutoTarget{AutoKind::tempo}, std::vector<AutoPoint>{{0, 120.0}}));
    const Scratch scratch;
    LogicWriter::write(song, scratch / "Lanes.logicx", scratch.path());
    EXPECT_THAT(song.warnings, testing::Not(testing::Contains(testing::HasSubstr("no automation holder"))));
    EXPECT_THAT(song.warnings,
                testing::Contains("tempo automation on 'Voice' not written (Logic writer supports volume, "
                                  "pan, mute, send level, plug-in on/off and MIDI controllers)"));

    const Project back = LogicReader::read(scratch / "Lanes.logicx");
    EXPECT_THAT(back.warnings, testing::Not(testing::Contains(testing::HasSubstr("automation"))));
    std::map<std::string, TrackPtr> byName;
    for (const TrackPtr& track : back.allTracks()) byName[track->name] = track;
    ASSERT_TRUE(byName.contains("Lead") && byName.contains("Voice"));
    const Automation* volume = laneOf(*byName["Lead"]->channel, AutoKind::volume);
    ASSERT_NE(volume, nullptr);
    // Halfway through the ramp the gain must be 0.625, the middle of 1.0 and 0.25. A ramp drawn
    // straight in decibels would give 0.5 there, so this checks the shape between the points and
    // not just its ends.
    for (const auto& [beat, gain] : std::vector<std::pair<double, double>>{{0, 1.0}, {4, 0.625}, {8, 0.25}, {11, 0.25}})
        EXPECT_NEAR(volume->valueAt(beat), gain, 0.01) << beat;
    const Automation* pan = laneOf(*byName["Lead"]->channel, AutoKind::pan);
    ASSERT_NE(pan, nullptr);
    EXPECT_NEAR(pan->valueAt(0), -1.0, 0.02);
    EXPECT_NEAR(pan->valueAt(2), 0.0, 0.05);
    EXPECT_NEAR(pan->valueAt(4), 1.0, 0.02);
    const Automation* mute = laneOf(*byName["Voice"]->channel, AutoKind::mute);
    ASSERT_NE(mute, nullptr);
    // Mute switches at beat 2, so it is read a little before and a little after and compared with
    // the middle, 0.5, instead of an exact value.
    EXPECT_LT(mute->valueAt(1.9), 0.5);
    EXPECT_GE(mute->valueAt(2.1), 0.5);
}

// The regions and the automation holders share the project's sequence numbers: when the regions leave too few, the
// lanes of the tracks past them are said once, in what was not carried over, and every other lane is written.
TEST(LogicWriter, LanesWithoutASequenceNumberAreNotCarried) {
    Project song;
    const TrackPtr regions = instrumentTrack("Regions", {});
    // The helper already gave the track one clip, and the loop adds 16311, which makes the 16312
    // regions a project can have.
    for (int i = 1; i < 16312; ++i) regions->midiClips.push_back(std::make_shared<MidiClip>(i, 1));
    song.tracks.push_back(regions);
    for (int t = 0; t < 72; ++t) {
        const TrackPtr track = instrumentTrack(fmt::format("Lane {}", t + 1), {{0, 1, 60}});
        // Without clips these tracks need no region, so each of them asks for one sequence number
        // alone, the one for its volume lane.
        track->midiClips.clear();
        track->channel->automation.push_back(
            std::make_shared<Automation>(AutoTarget{AutoKind::volume}, std::vector<AutoPoint>{{0, 1.0}, {4, 0.5}}));
        song.tracks.push_back(track);
    }
    const Scratch scratch;
    const auto counts = LogicWriter::write(song, scratch / "Full.logicx", scratch.path());
    EXPECT_EQ(counts.at("midi_regions"), 16312);
    // Of the project's 16,384 numbers the seed's sequences take 0, 1, 2 and 57 and the regions 16,312: 68 are left.
    EXPECT_EQ(counts.at("automation_lanes"), 68);
    EXPECT_THAT(song.lost, testing::Contains("4 automation lanes of 4 tracks (a Logic project has 16384 sequences, "
                                             "which the regions and the other tracks' automation took)"));
    EXPECT_THAT(song.warnings, testing::Not(testing::Contains(testing::HasSubstr("no automation holder"))));
    // One region more is past the limit of the regions themselves. It stops the write, while a
    // lack of numbers for lanes does not.
    song.tracks.front()->midiClips.push_back(std::make_shared<MidiClip>(20000, 1));
    EXPECT_EQ(errorOf([&] { LogicWriter::write(song, scratch / "More.logicx", scratch.path()); }),
              "too many MIDI regions in one Logic project (the limit is 16312)");
}

}  // namespace
}  // namespace trell

/*
 * Checks the reading and writing of EXS instruments, of the plug-in states that hold or name them,
 * and of the wave file facts they need. Round trips show that writer and reader agree. Tables of
 * offsets and bytes pin the layout as well, because a field moved in both directions at once would
 * still survive a round trip. The rest feeds in damaged, foreign or out-of-range input and expects
 * a clamped value, an empty result, a note or an error.
 */
#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "devices/sampler/Exs.h"
#include "devices/sampler/QuickSampler.h"
#include "platform/FileSystem.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace trell {
namespace {

// Describes a mono 16-bit file without making one: two bytes a frame after a 44-byte header, so
// 1000 frames give 2000 bytes of data and a size of 2044.
Exs::WavInfo wavOf(int64_t frames) {
    return {.channels = 1,
            .rate = 44100,
            .bits = 16,
            .frames = frames,
            .dataOffset = 44,
            .dataSize = 2 * frames,
            .size = 44 + 2 * frames};
}

// Starts from a well-formed group chunk and overwrites just the four characters at 16 and the byte
// order at 0 (1 is little-endian, 0 big-endian). The header takes 84 bytes, so with its 16 bytes
// of payload the chunk is 100 long.
Bytes chunkWithMagic(std::string_view magic, uint8_t order = 1) {
    Bytes chunk = Exs::chunkBytes(Exs::groupChunk, 0, 0, "g", Bytes(16));
    std::copy(magic.begin(), magic.end(), chunk.begin() + 16);
    chunk[0] = order;
    return chunk;
}

TEST(Exs, WritesAnInstrumentThatReadsBack) {
    Sampler sampler("/s/a.wav");
    sampler.volume = 10;
    sampler.rootKey = 48;
    sampler.tune = 1.25;
    sampler.loop = true;
    sampler.start = 0.5;
    sampler.end = 0.25;  // not below the start: the whole sample
    auto zone = std::make_shared<SampleZone>("/s/b.wav");
    zone->volume = 7;
    zone->keyLo = 60;
    zone->velLo = 20;
    sampler.zones.push_back(zone);

    const Bytes exs = Exs::exsBytes(sampler, "Keys", "a.wav", wavOf(1000), "/Samples", {{"b.wav", wavOf(500)}});
    const std::vector<Exs::Chunk> chunks = Exs::chunks(exs);
    ASSERT_THAT(chunks, SizeIs(7));
    EXPECT_EQ(chunks[0].kind, Exs::instrumentChunk);
    EXPECT_EQ(chunks.back().name, "Default Param");
    EXPECT_THAT(chunks.back().payload, SizeIs(1108));

    const Exs::Instrument read = Exs::read(exs);
    ASSERT_THAT(read.zones, SizeIs(2));
    EXPECT_EQ(read.zones[0].volume, 4);  // +6 on the master, the rest on every zone
    // A zone's volume is absolute in the model, not added to the sampler's, so the master's share
    // is taken off it: 7 - 6 = 1. Reading adds the 6 again and gets 7.
    EXPECT_EQ(read.zones[1].volume, 1);
    EXPECT_EQ(read.params.at(7), 6);
    EXPECT_EQ(read.zones[0].start, 0);
    EXPECT_EQ(read.zones[0].end, 1000);
    EXPECT_EQ(read.zones[1].velLow, 20);
    ASSERT_THAT(read.samples, SizeIs(2));
    EXPECT_EQ(read.samples[1].file, "b.wav");
    EXPECT_EQ(read.samples[1].folder, "/Samples");
    EXPECT_EQ(read.samples[1].frames, 500);

    // The samples are matched by file name: the instrument says /Samples, and the files found in
    // /x are still taken.
    const SamplerPtr back = Exs::sampler(exs, {"/x/a.wav", "/x/b.wav"}, {}, std::nullopt);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rootKey, 48);
    EXPECT_DOUBLE_EQ(back->tune, 1.25);
    EXPECT_EQ(back->volume, 10);
    EXPECT_TRUE(back->loop);
    // The first EXS zone becomes the sampler itself, so two zones read back as one additional
    // zone.
    ASSERT_THAT(back->zones, SizeIs(1));
    EXPECT_EQ(back->zones[0]->volume, 7);
    EXPECT_EQ(back->zones[0]->keyLo, 60);
    // One sample that cannot be found is enough to give no sampler at all, rather than one with a
    // zone short.
    EXPECT_FALSE(Exs::sampler(exs, {"/x/a.wav"}, {}, std::nullopt));
}

// Rows of (offset, byte).
void expectBytes(const Bytes& bytes, std::initializer_list<std::pair<int, int>> rows, const char* what) {
    for (const auto& [offset, value] : rows) {
        // Guards the index below. A failure leaves this helper only; the calling test goes on with
        // its next table.
        ASSERT_LT(offset, std::ssize(bytes)) << what;
        // Bytes are unsigned, so a negative field has to be given in the table as 256 less its
        // size, such as 256 - 25 for -25.
        EXPECT_EQ(bytes[offset], value) << what << " at " << offset;
    }
}

TEST(Exs, HoldsItsFieldsAtTheirOffsets) {
    Sampler sampler("/s/a.wav");
    sampler.gated = false;
    sampler.reverse = true;
    // Above the highest MIDI key, and written as 127.
    sampler.rootKey = 200;
    // Split in two fields: -1 semitone at offset 80 (255) and -25 cents at offset 2.
    sampler.tune = -1.25;
    sampler.pan = -0.5;
    sampler.keyLo = 10;
    sampler.keyHi = 20;
    sampler.velLo = 5;
    sampler.start = 0.25;
    sampler.loop = true;
    sampler.loopStart = 0.5;
    const Bytes zone = Exs::zoneBytes(sampler, 3, wavOf(1000), 2.6);
    ASSERT_THAT(zone, SizeIs(148));
    // Positions are fractions of the 1000 frames, stored as little-endian frame numbers: the start
    // 0.25 is 250, the end 1000 is E8 03, and the loop start 0.5 is 500, or F4 01. The pan of -0.5
    // is stored as -50.
    expectBytes(zone, {{0, 1 | 4 | 8}, {1, 127},  {2, 256 - 25}, {3, 256 - 50}, {4, 3},      {6, 10},    {7, 20},
                       {9, 5},         {10, 127}, {12, 250},     {16, 0xE8},    {17, 3},     {20, 0xF4}, {21, 1},
                       {24, 0xE8},     {33, 1},   {80, 255},     {92, 3},       {112, 0xFF}, {115, 0xFF}},
                "zone");

    const Bytes sample = Exs::sampleBytes(wavOf(1000), "a.wav", "/Samples");
    ASSERT_THAT(sample, SizeIs(600));
    // Numbers show their lowest byte: 1000 frames end in E8, the rate 44100 in 44 and the file
    // size 2044 in FC. The folder's 8 characters start at 80 and the name's 5 at 336, so the zeros
    // at 88 and 341 are their terminators.
    expectBytes(sample,
                {{0, 44},
                 {4, 0xE8},
                 {8, 0x44},
                 {12, 16},
                 {16, 1},
                 {20, 1},
                 {28, 'E'},
                 {31, 'W'},
                 {32, 0xFC},
                 {80, '/'},
                 {88, 0},
                 {336, 'a'},
                 {341, 0}},
                "sample");

    const Bytes chunk = Exs::chunkBytes(Exs::groupChunk, 7, 64, "Grp", Bytes(5));
    // The payload's size at 4 leaves out the 84 bytes of the header, and the name at 20 is filled
    // up with zeros.
    expectBytes(chunk,
                {{0, 1}, {1, 1}, {2, 0}, {3, 2}, {4, 5}, {8, 7}, {12, 64}, {16, 'T'}, {19, 'S'}, {20, 'G'}, {23, 0}},
                "chunk");

    // Two tables follow each other. The first has 100 one-byte ids from 4 and their 16-bit values
    // from 104; the second, from 304, has 200 pairs of 16-bit id and value. An id of 300 does not
    // fit a byte and goes to the second. The size follows: 4 + 100 + 200 + 4 + 200 * 4 = 1108.
    const Bytes params = Exs::paramBytes({{7, -6}, {300, 2}, {5, 16}});
    ASSERT_THAT(params, SizeIs(1108));
    // Ids keep the order they were given in, so 7 comes before 5, and -6 is stored as FA FF.
    expectBytes(params,
                {{0, 100},
                 {4, 7},
                 {5, 5},
                 {6, 0},
                 {104, 0xFA},
                 {105, 0xFF},
                 {106, 16},
                 {304, 200},
                 {308, 0x2C},
                 {309, 1},
                 {310, 2}},
                "parameters");

    const Bytes state = Exs::pluginState(Sampler("/s/a.wav"), "Keys.exs");
    // The first two bytes are the state's own size, 3208 or 0C88, and 140 at offset 8 is the
    // number of parameters. The file name's 8 characters start at 24, and pairs of id and value, 8
    // bytes each, start at 88.
    expectBytes(state,
                {{0, 0x88},
                 {1, 0x0C},
                 {4, 2},
                 {6, 1},
                 {8, 140},
                 {12, 'M'},
                 {23, 'S'},
                 {24, 'K'},
                 {32, 0},
                 {88, 7},
                 {92, 0},
                 {96, 8}},
                "Sampler state");
}

TEST(Exs, ScansChunksOfEitherByteOrder) {
    // One byte short of a chunk header, which gives an empty instrument and no error.
    EXPECT_THAT(Exs::read(Bytes(83)).zones, IsEmpty());
    Bytes data(252);
    const Bytes good = chunkWithMagic("SOBJ");
    std::copy(good.begin(), good.end(), data.begin());
    data.resize(good.size());
    const Bytes bad = chunkWithMagic("XXXX");
    data.insert(data.end(), bad.begin(), bad.end());
    // The first chunk is valid and 100 bytes long, so the error names the offset where the second
    // begins.
    EXPECT_EQ(errorOf([&] { Exs::chunks(data); }), "not an EXS chunk at 100");

    // These four characters also open the little-endian chunks written here, so it is the first
    // byte that decides the byte order.
    Bytes big = chunkWithMagic("TBOS", 0);
    big[3] = 0x82;  // a group, with a 15-bit size
    // 98320 is 0x18010; its low 15 bits are 0x10, the 16 bytes of payload that are really there.
    // Taken whole, the size would run far past the data.
    store(big, Field<uint32_t>{4}, 98320u, std::endian::big);
    const auto chunks = Exs::chunks(big);
    ASSERT_THAT(chunks, SizeIs(1));
    EXPECT_TRUE(chunks[0].bigEndian);
    EXPECT_THAT(chunks[0].payload, SizeIs(16));
    EXPECT_EQ(chunks[0].kind, Exs::groupChunk);
}

TEST(Exs, PlansZonesThroughTheirGroups) {
    std::vector<Exs::Zone> zones(3);
    zones[0].group = 0;
    zones[1].group = 1;
    zones[2].group = 2;
    zones[2].keyLow = 100;
    std::vector<Exs::Group> groups(3);
    groups[0].name = "Release";
    groups[0].releaseTrigger = true;
    groups[2].keyHigh = 50;
    EXPECT_EQ(Exs::zonePlan(zones, groups).note, "group 'Release' has a release trigger");
    // With the other two groups muted, the release trigger is no longer noted and one zone
    // remains.
    groups[1].mute = true;
    groups[2].mute = true;
    const Exs::ZonePlan alone = Exs::zonePlan(zones, groups);
    EXPECT_EQ(alone.note, "");
    ASSERT_THAT(alone.zones, SizeIs(1));
    groups[2].mute = false;
    EXPECT_THAT(Exs::zonePlan({zones[2]}, groups).zones, IsEmpty());  // keys 100 to 127 within 0 to 50
}

TEST(Exs, ReadsTheFactsOfWaveFiles) {
    // The length is given because the text holds zero bytes, at which a plain literal would end.
    Bytes wav = toBytes(std::string_view("RIFF\0\0\0\0WAVEfmt ", 16));
    ByteWriter format;
    // A frame is 2 channels of 3 bytes, so 6000 bytes make 1000 frames. The byte rate is left at
    // 0, and so is the size in the RIFF header; neither disturbs the reading.
    format.put<uint32_t>(16).put<uint16_t>(1).put<uint16_t>(2).put<uint32_t>(48000).put<uint32_t>(0);
    format.put<uint16_t>(6).put<uint16_t>(24).putText("data").put<uint32_t>(6000).putZeros(6000);
    wav.insert(wav.end(), format.bytes().begin(), format.bytes().end());
    const Exs::WavInfo info = Exs::wavInfo(wav);
    EXPECT_EQ(info.frames, 1000);
    EXPECT_EQ(info.dataOffset, 44);
    EXPECT_EQ(info.rate, 48000);
    EXPECT_FALSE(info.isCut);
    // Leaves 2999 of the 6000 bytes that the data chunk promises. The last, partial frame does not
    // count: 2999 / 6 gives 499.
    wav.resize(wav.size() - 3001);
    EXPECT_EQ(Exs::wavInfo(wav).frames, 499);
    EXPECT_TRUE(Exs::wavInfo(wav).isCut);

    Bytes swapped = toBytes(std::string_view("RIFF\0\0\0\0WAVEdata\0\0\0\0fmt ", 24));
    swapped.resize(60);
    EXPECT_EQ(errorOf([&] { Exs::wavInfo(swapped); }), "WAVE file without fmt or data chunk");
    EXPECT_EQ(errorOf([&] { Exs::wavInfo(toBytes("RIFX")); }), "not a WAVE file");
}

TEST(Exs, TurnsSamplerSettingsIntoParameters) {
    const Sampler plain("/s/a.wav");
    const Exs::ParamList list = Exs::params(plain);
    ASSERT_THAT(list, SizeIs(140));
    EXPECT_EQ(list[0], (std::pair<int64_t, int64_t>(7, 0)));

    Sampler oneShot("/s/a.wav");
    oneShot.gated = false;
    oneShot.hold = 0.1;
    oneShot.sustain = 0.25;
    const Exs::ParamList held = Exs::params(oneShot);
    ASSERT_THAT(held, SizeIs(141));
    // The hold time comes as one more parameter behind the usual 140, with 0.1 seconds as the
    // value 40.
    EXPECT_EQ(held.back(), (std::pair<int64_t, int64_t>(56, 40)));
    // A one-shot writes no sustain, though the sampler has one set.
    EXPECT_EQ(Exs::envelopeParams(oneShot).at(81), 0);
    Sampler gated("/s/a.wav");
    gated.sustain = 0.25;
    gated.bendRange = 24;
    // The level is written by its square root: sqrt(0.25) * 127 = 63.5, rounded to 64. The bend
    // range of 24 below is cut to 12.
    EXPECT_EQ(Exs::envelopeParams(gated).at(81), 64);
    EXPECT_EQ(Exs::envelopeParams(gated).at(3), 12);

    // The times match a fourth-root curve that reaches 127 at 10 seconds: for 1 second, 127 *
    // 0.1^0.25 = 71.4, so 71. Negative times give 0, and a time that is not a number gives the top
    // value.
    const std::pair<double, int> envelopes[] = {{0, 0}, {0.1, 40}, {1, 71}, {10, 127}, {NAN, 127}, {-1, 0}};
    for (auto [seconds, value] : envelopes) EXPECT_EQ(Exs::envValue(seconds), value) << seconds;
    gated.volume = 10;
    // The master takes at most 6 and the zone boost takes what is left, so the two add up to the
    // volume asked for.
    EXPECT_EQ(Exs::writtenVolume(gated), 6);
    EXPECT_EQ(Exs::zoneBoost(gated), 4);
    gated.volume = -120;
    EXPECT_EQ(Exs::writtenVolume(gated), -96);
    // The cents count from the nearest semitone, here 1, and so can be negative.
    EXPECT_EQ(Exs::tuneSplit(0.555).fine, -44);
    EXPECT_EQ(Exs::framesOf(1.5, 1000), 1000);
    // The last byte of the field is kept for the terminating zero.
    EXPECT_EQ(Exs::name("abcd", 4), Bytes({'a', 'b', 'c', 0}));
    // The two bytes of the accented letter do not both fit before the terminator, so the letter
    // goes as a whole instead of being cut in half.
    EXPECT_EQ(Exs::name("ab\xC3\xA9", 4), Bytes({'a', 'b', 0, 0}));
}

TEST(Exs, ReadsParametersIntoTheEnvelope) {
    const auto read = [](const Exs::Params& params, bool oneShot) {
        auto sampler = std::make_shared<Sampler>("/s/a.wav");
        // The last argument is added to the volume that is read: 4 - 3 = 1 below.
        Exs::readParams(*sampler, params, oneShot, -3);
        return sampler;
    };
    EXPECT_EQ(read({{82, 127}}, false)->attack, 10);
    EXPECT_EQ(read({{82, 200}}, false)->attack, 10);
    EXPECT_EQ(read({{82, -5}}, false)->attack, 0);
    // The hold value counts here when parameter 363 is 5 and not when it is 2.
    EXPECT_EQ(read({{56, 127}, {363, 2}}, true)->hold, 0);
    EXPECT_EQ(read({{56, 127}, {363, 5}}, true)->hold, 10);
    EXPECT_EQ(read({{7, 4}}, false)->volume, 1);
    EXPECT_EQ(read({}, true)->sustain, 0);
}

TEST(Exs, WritesAndReadsTheSamplerState) {
    Sampler sampler("/s/a.wav");
    const Bytes state = Exs::pluginState(sampler, std::string(70, 'n'));
    ASSERT_THAT(state, SizeIs(3208));
    const auto pairs = Exs::statePairs(state);
    ASSERT_TRUE(pairs);
    // A name of 70 characters is cut to 61.
    EXPECT_EQ(pairs->exsFile, std::string(61, 'n'));
    EXPECT_EQ(pairs->params.at(7), 0);
    EXPECT_FALSE(Exs::stateEmbedded(state));

    // Puts 28 bytes in front of the header, so the pair count at 8 is now at 36. The state is
    // still recognised there; a count that cannot be true costs the parameters, not the whole
    // result.
    Bytes shifted(28);
    shifted.insert(shifted.end(), state.begin(), state.begin() + 88);
    store(shifted, Field<uint32_t>{36}, 1000u);  // more pairs than the state holds
    const Bytes exs = Exs::exsBytes(sampler, "I", "a.wav", wavOf(10), "", {});
    ASSERT_TRUE(Exs::statePairs(shifted));
    EXPECT_THAT(Exs::statePairs(shifted)->params, IsEmpty());
    EXPECT_FALSE(Exs::statePairs(Bytes(20)));

    // Builds a state with an instrument inside: the 88-byte header, a total size that includes the
    // instrument, a pair count of 0, and then the EXS bytes.
    Bytes embedded(state.begin(), state.begin() + 88);
    store(embedded, Field<uint32_t>{0}, static_cast<uint32_t>(88 + exs.size()));
    store(embedded, Field<uint32_t>{8}, 0u);
    embedded.insert(embedded.end(), exs.begin(), exs.end());
    EXPECT_EQ(Exs::stateEmbedded(embedded), exs);
    embedded[88] = 0;  // a big-endian chunk is not one that the plug-in writes
    EXPECT_FALSE(Exs::stateEmbedded(embedded));
}

// Members are initialised in the order they are declared, and each path builds on the one before.
// The sample lies in a subfolder, so finding it by its bare name takes a search below
// Media/Samples.
struct QuickSamplerPackage : testing::Test {
    Scratch scratch;
    Path package = scratch / "Song.logicx";
    Path sample = writeSineWav(package / "Media" / "Samples" / "Drums" / "a.wav");
};

TEST_F(QuickSamplerPackage, ReadsBackTheModeThatItWrote) {
    for (const bool gated : {true, false}) {
        Sampler sampler(sample);
        sampler.gated = gated;
        sampler.hold = 0.5;
        sampler.mono = true;
        sampler.loop = true;
        const Bytes state = QuickSampler::stateBytes(sampler, "a.wav", Exs::wavInfo(readFile(sample)));
        const QuickSampler::Read read = QuickSampler::samplerOf(package, state);
        ASSERT_TRUE(read.sampler) << read.note;
        EXPECT_EQ(read.sampler->file, sample);
        EXPECT_EQ(read.sampler->gated, gated);
        EXPECT_TRUE(read.sampler->mono);
        EXPECT_EQ(read.sampler->loop, gated);  // only the Classic zone loops
    }
}

// Quick Sampler uses the same zone size but fills it by mode. Of the volume 9 the zone holds 3,
// and the master the other 6 (parameter 7 below).
TEST_F(QuickSamplerPackage, HoldsItsFieldsAtTheirOffsets) {
    Sampler sampler(sample);
    sampler.volume = 9;
    sampler.loop = true;
    const Bytes classic = QuickSampler::zone(sampler, 1000, "Classic", 0, 1);
    ASSERT_THAT(classic, SizeIs(148));
    expectBytes(classic,
                {{0, 0x40},
                 {4, 3},
                 {6, 0},
                 {7, 127},
                 {10, 127},
                 {16, 0xE8},
                 {24, 0xE8},
                 {33, 1},
                 {84, 0x80},
                 {85, 0x4F},
                 {86, 18},
                 {88, 0},
                 {104, 0x61},
                 {105, 1},
                 {112, 0xFF},
                 {140, 1}},
                "Classic zone");
    const Bytes slicer = QuickSampler::zone(sampler, 1000, "Slicer", 2, 3);
    // The loop set on the sampler is not written for a Slicer zone, and its key range is the
    // single key 1 instead of 0 to 127. The last two arguments appear at 88 and 140.
    expectBytes(slicer, {{0, 0x50}, {6, 1}, {7, 1}, {24, 0}, {33, 0}, {88, 2}, {104, 0}, {140, 3}}, "Slicer zone");
    expectBytes(QuickSampler::group(false, 5),
                {{2, 16},
                 {3, 17},
                 {6, 127},
                 {8, 255},
                 {32, 0x80},
                 {35, 0x80},
                 {38, 25},
                 {80, 0xFF},
                 {89, 127},
                 {91, 1},
                 {132, 5}},
                "group");
    const Bytes state = QuickSampler::stateBytes(sampler, "a.wav", Exs::wavInfo(readFile(sample)));
    // A pair count of 0 at 8 means that chunks follow the 88-byte header: the first opens at 88
    // and has its four characters at 88 + 16 = 104.
    expectBytes(state, {{4, 2}, {6, 1}, {8, 0}, {12, 'M'}, {23, 'P'}, {76, 0}, {88, 1}, {89, 1}, {104, 'T'}},
                "Quick Sampler state");
    const auto parts = QuickSampler::stateParts(state);
    ASSERT_TRUE(parts && parts->chunks);
    const Exs::Instrument read = Exs::read(*parts->chunks);
    EXPECT_EQ(read.params.at(7), 6);
    EXPECT_EQ(read.params.at(300), 0);
    EXPECT_EQ(read.params.at(299), 9);
}

TEST_F(QuickSamplerPackage, SaysWhyAStateGivesNoSampler) {
    EXPECT_EQ(QuickSampler::samplerOf(package, Bytes(100)).note, "not a Quick Sampler state");
    Sampler sampler(sample);
    Bytes state = QuickSampler::stateBytes(sampler, "missing.wav", Exs::wavInfo(readFile(sample)));
    EXPECT_EQ(QuickSampler::samplerOf(package, state).note, "sample 'missing.wav' not found");

    const Bytes traversing = QuickSampler::stateBytes(sampler, "../../a.wav", Exs::wavInfo(readFile(sample)));
    // Only the last part of the stored name is used, so the folders in it lead nowhere. For a
    // folder on a mounted volume, the path without the volume is tried as well.
    const auto candidates = QuickSampler::sampleCandidates(package, "/Volumes/Disk/Samples", "../x/a.wav");
    ASSERT_THAT(candidates, SizeIs(4));
    EXPECT_EQ(candidates[1], sample);
    EXPECT_EQ(candidates[3], Path("/Samples/a.wav"));
    EXPECT_TRUE(QuickSampler::samplerOf(package, traversing).sampler);
}

}  // namespace
}  // namespace trell

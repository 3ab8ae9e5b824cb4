/*
 * Checks reading, writing, rendering and stretching of audio, mostly by making a file in a scratch
 * folder, passing it through and comparing frames, pitch or whole bytes. Sines serve as sound
 * because their pitch and level are known beforehand. Metadata for loops, beats and slices is put
 * together from raw chunks by the helpers at the top. Some tests run the ffmpeg program and need
 * it on the PATH. Unusable input must show as an empty result or an exception.
 */
#include "audio/AudioIO.h"
#include "audio/Pcm.h"
#include "audio/Rex2.h"
#include "audio/TimeStretch.h"
#include "audio/Wav.h"
#include "platform/Deflate.h"
#include "platform/FileSystem.h"
#include "support/Program.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace trell {
namespace {

using namespace std::string_literals;
using SamplerAudio::parseWAV;
using SamplerAudio::readWAV;
using SamplerAudio::wavData;

// Returns target so that the call can stand where the path of the finished file is wanted. The
// codec is named because the ending alone settles only the container.
Path transcoded(const Path& source, const Path& target, const std::string& codec) {
    EXPECT_EQ(runProgram({"ffmpeg", "-i", source, "-c:a", codec, target}).exitCode, 0);
    return target;
}

// The size is big-endian and leaves out the pad byte that follows a body of odd length: 3 bytes
// get size 3 and fill 4. Calls are nested to put chunks inside a form.
std::string chunk(std::string_view id, std::string_view body) {
    ByteWriter writer(std::endian::big);
    writer.putText(id).put<uint32_t>(static_cast<uint32_t>(body.size())).putText(body).putZeros(body.size() % 2);
    return std::string(asText(writer.bytes()));
}

std::string unhex(std::string_view digits) { return std::string(asText(fromHex(digits).value())); }

TEST(PcmFile, ReadsEveryAcceptedEncodingAndNoOther) {
    const Scratch folder;
    // These values are exact even in 16 bits, so each accepted encoding must return them without
    // any tolerance.
    const SamplerAudio::Channels sound{{0.5, -1, 0.25}, {0, -0.125, 0.75}};
    const Path source = writeWav(folder / "source.wav", sound, 22050);
    // The last number is the bit depth reported, and 0 marks a file that is refused. 32-bit
    // integers and floats are reported as 24.
    const std::tuple<std::string, std::string, int> cases[] = {
        {"s24le", ".wav", 24},  {"s32le", ".wav", 24},  {"f64le", ".wav", 24},
        {"u8", ".wav", 0},      {"s16be", ".aiff", 16}, {"s16le", ".aiff", 16},
        {"s24be", ".aiff", 24}, {"f32be", ".aiff", 24}, {"alaw", ".aiff", 0}};
    for (const auto& [codec, ending, bits] : cases) {
        const auto wav = readWAV(transcoded(source, folder / (codec + ending), "pcm_" + codec));
        ASSERT_EQ(wav.has_value(), bits != 0) << codec << ending;
        if (!wav) continue;
        EXPECT_EQ(std::tie(wav->rate, wav->bits, wav->data), std::tuple(22050, bits, sound)) << codec << ending;
    }
}

TEST(PcmFile, WritesIntegersUnlessASampleIsTooLoud) {
    // 0.5 becomes 16384, written 0040 in little-endian hex; -1 becomes -32768; 1 is held at 32767,
    // as 32768 does not fit; NaN becomes 0.
    EXPECT_EQ(toHex(wavData({{0.5, -1, 1, NAN}}, 8000, 16)),
              "524946462c00000057415645666d74201000000001000100401f0000803e0000020010006461746108000000"
              "00400080ff7f0000");
    // 1.5 does not fit an integer format, so the file turns to floats, marked by a fact chunk,
    // although 16 bits were asked for.
    const Bytes loud = wavData({{1.5, NAN}}, 8000, 16);
    EXPECT_THAT(std::string(asText(loud)), HasSubstr("fact"));
    EXPECT_THAT(parseWAV(loud).value().data[0], ElementsAre(1.5, 0));
    EXPECT_EQ(wavData({}, 8000, 16).size(), 44);
    // Three bytes of samples get a pad byte: 44 + 3 + 1.
    EXPECT_EQ(wavFile({8000, 1, 8}, Bytes(3)).size(), 48);
    // The four bytes are an infinite 32-bit float, for which the whole file is refused.
    EXPECT_FALSE(parseWAV(wavFile({8000, 1, 32, true}, *fromHex("0000807f"))));

    // Written piece by piece, the same bytes.
    const Scratch folder;
    const SamplerAudio::Channels long24{sineWave(440, 2, 48000), sineWave(220, 2, 48000)};
    const SamplerAudio::Channels loud24{{0.5, 1.5, -0.25}};
    // The long sound comes to 96,000 frames of 6 bytes, and the loud one takes the way through
    // floats. The number of channels, 2 or 1, names the file.
    for (const SamplerAudio::Channels* sound : {&long24, &loud24}) {
        const Path file = folder / (std::to_string(sound->size()) + ".wav");
        SamplerAudio::writeWAV(file, *sound, 48000, 24);
        EXPECT_EQ(readFile(file), wavData(*sound, 48000, 24));
    }
}

// A file cut short, as an interrupted copy leaves it: our readers and the audio library hold to the frames it holds.
TEST(WavSamples, AFileCutShortHoldsTheFramesItHolds) {
    const Scratch folder;
    const Bytes whole = wavFile({8000, 2, 16}, Bytes(4000, 1));
    // The header still promises 4000 bytes, but 2003 are left: at 4 bytes a frame, 500 frames and
    // 3 stray bytes, which are dropped.
    const Bytes cut(whole.begin(), whole.begin() + 44 + 2003);
    for (const auto& [bytes, frames] : {std::pair{whole, 1000}, {cut, 500}}) {
        const std::optional<WavSamples> samples = wavSamples(bytes);
        ASSERT_TRUE(samples);
        EXPECT_EQ(samples->offset, 44);
        EXPECT_EQ(samples->frames(), frames);
        EXPECT_EQ(samples->isCut(), frames == 500);
        EXPECT_EQ(parseWAV(bytes).value().data[1].size(), frames);
        EXPECT_EQ(AudioIO::probe(folder.write(std::to_string(frames) + ".wav", bytes)).value().frames, frames);
    }
    Bytes adpcm = whole;
    // Offset 20 holds the format tag, and 2 stands for ADPCM, whose bytes are not plain samples.
    store(adpcm, Field<uint16_t>{20}, 2);
    EXPECT_FALSE(wavSamples(adpcm));
    EXPECT_FALSE(wavSamples(asBytes("RIFF\0\0\0\0WAVEfmt ")));
}

TEST(RenderWAV, KeepsPitchAndLengthAtAnotherRate) {
    const Scratch folder;
    const Path source = writeSineWav(folder / "source.wav", 1.5, 440, 96000);
    EXPECT_EQ(AudioIO::probe(source), (AudioInfo{144'000, 96000, 1}));
    for (const int rate : {44100, 192'000}) {
        const Path output = folder / (std::to_string(rate) + ".wav");
        // Cuts out one second, from 0.25 to 1.25, so the number of frames returned equals the
        // rate.
        EXPECT_EQ(AudioIO::renderWAV(source, output, {rate, 0.25, 1.25}, 24), rate);
        const auto wav = readWAV(output).value();
        EXPECT_NEAR(pitchOf(wav.data[0], wav.rate), 440, 0.1);
        // The cut starts after 110 whole cycles of 440 Hz, so it must match a sine that starts at
        // zero. Half a second in, the sine crosses zero again; 25 frames further it has a value
        // worth comparing.
        EXPECT_NEAR(wav.data[0][rate / 2 + 25], sineWave(440, 1, rate)[rate / 2 + 25], 1e-3);
    }
}

TEST(RenderWAV, CopiesExactlyWithinTheFileAndReplacesNothing) {
    const Scratch folder;
    const Path source = writeSineWav(folder / "source.wav");
    // Bounds outside the file are held to its ends, and with rate and depth unchanged the result
    // is the same byte for byte.
    AudioIO::renderWAV(source, folder / "all.wav", {.start = -1, .end = 9}, 16);
    EXPECT_EQ(readFile(folder / "all.wav"), readFile(source));
    // A start past the end is no error: it gives 0 frames and a file of nothing but the header.
    EXPECT_EQ(AudioIO::renderWAV(source, folder / "none.wav", {.rate = 48000, .start = 5}, 16), 0);
    EXPECT_EQ(fileSize(folder / "none.wav"), 44);
    // An existing target is never replaced, so rendering a file onto itself throws.
    EXPECT_THROW(AudioIO::renderWAV(source, source, {}, 24), std::system_error);
}

TEST(RenderWAV, FailsWithoutLeavingAFile) {
    const Scratch folder;
    const Path text = folder.write("text.wav", "this is no audio");
    // At 12 frames a second this lasts 33,333 seconds. At 48,000 frames of 3 bytes that makes 4.8
    // billion bytes, beyond the 32-bit sizes of a WAV file.
    const Path slow = writeWav(folder / "slow.wav", {Signal(400'000)}, 12);
    EXPECT_FALSE(AudioIO::probe(text));
    EXPECT_FALSE(AudioIO::probe(folder.path()));
    EXPECT_EQ(errorOf([&] { AudioIO::renderWAV(text, folder / "out.wav", {}, 16); }), "bad audio format: text.wav");
    EXPECT_THAT(errorOf([&] { AudioIO::renderWAV(slow, folder / "out.wav", {48000}, 24); }),
                HasSubstr("for a WAV file"));
    EXPECT_FALSE(pathExists(folder / "out.wav"));
}

TEST(RenderWAV, ReadsTheFilesThatOurReaderReads) {
    const Scratch folder;
    const Bytes plain = wavData({sineWave(440, 0.5, 8000)}, 8000, 16);
    // The same file with its data before its format, which is valid but which the audio library refuses.
    constexpr size_t formatStart = 12, dataStart = 36;
    // Bytes 0 to 11 are the form's header and 12 to 35 the format chunk. Swapping keeps the total
    // length, so the size in the header stays right.
    Bytes swapped(plain.begin(), plain.begin() + formatStart);
    swapped.insert(swapped.end(), plain.begin() + dataStart, plain.end());
    swapped.insert(swapped.end(), plain.begin() + formatStart, plain.begin() + dataStart);
    const Path file = folder / "df.wav";
    writeNewFile(file, swapped);
    EXPECT_EQ(AudioIO::probe(file), (AudioInfo{4000, 8000, 1}));
    AudioIO::renderWAV(file, folder / "out.wav", {}, 16);
    EXPECT_EQ(readFile(folder / "out.wav"), plain);
}

TEST(RenderWAV, DecodesAACOnlyWithFFmpeg) {
    const Scratch folder;
    const Path source = writeSineWav(folder / "source.wav", 1);
    for (const std::string name : {"-a: b.m4a", "raw.aac"}) {
        const Path output = folder / (name + ".wav");
        // AAC works in blocks of 1024 samples, so the length may differ by two blocks.
        EXPECT_NEAR(AudioIO::renderWAV(transcoded(source, folder / name, "aac"), output, {}, 16), 44100, 2048);
        EXPECT_NEAR(pitchOf(std::span<const double>(readWAV(output).value().data[0]).subspan(4000, 30000), 44100), 440,
                    1);
    }
    // Hides ffmpeg from the search for programs. This has to come last, as transcoded() needs it.
    const ScopedVariable noPrograms("PATH", folder.path());
    EXPECT_FALSE(AudioIO::probe(folder / "raw.aac"));
}

TEST(TimeStretch, KeepsThePitchAtExactlyTheAskedLength) {
    const Signal tone = sineWave(440, 0.5);
    const LogicPCM pcm{1, 44100, Pcm::encode(std::vector<float>(tone.begin(), tone.end()), 24)};
    // Lengths are whole frames: 1.0001 s would be 44,104.41, which gives 44,104.
    for (const auto& [seconds, frames] : {std::pair{0.3, 13230}, {0.5, 22050}, {1.0001, 44104}}) {
        const LogicPCM stretched = TimeStretch::render(pcm, seconds);
        ASSERT_EQ(stretched.frames(), frames);
        const Signal sound = parseWAV(wavFile({44100, 1, 24}, stretched.data)).value().data[0];
        EXPECT_NEAR(pitchOf(std::span(sound).subspan(2000, frames - 4000), 44100), 440, 2);
        // The end must still sound, as padding with silence would reach the length too.
        EXPECT_GT(rmsOf(std::span(sound).last(2000)), 0.1);
    }
    EXPECT_EQ(TimeStretch::render({2, 192'000, Bytes(50 * 6, 17)}, 5 / 192e3).frames(), 5);
    EXPECT_EQ(errorOf([&] { TimeStretch::render(pcm, 0); }), "time-stretch: empty audio");
    EXPECT_THAT(errorOf([&] { TimeStretch::render(pcm, 1e6); }), HasSubstr("for a WAV file"));
}

TEST(LoopMetadata, FindsTheBeatCountOnlyNearItsIdentifier) {
    const Scratch folder;
    const std::string id = unhex("29819273B5BF4AEFB78D62D1EF90BB2C");
    // The s suffix keeps the zero bytes inside the literals. The 7 has a literal of its own
    // because \0 followed by 7 would be read as one octal escape; it shows that the count ends at
    // the zero byte, as 16 and not 167.
    const std::string entry = "beat count\0"s + "16\0"s + "7";
    EXPECT_EQ(AudioIO::appleLoopBeats(folder.write("near", id + "...." + entry)), 16);
    EXPECT_FALSE(AudioIO::appleLoopBeats(folder.write("far", id + std::string(4096, '.') + entry)));
    // In an AIFF file, the chunk of its own after the samples, which are not searched, as long ones would take long.
    const std::string samples = chunk("SSND", id + "...." + "beat count\0"s + "8\0"s);
    EXPECT_EQ(AudioIO::appleLoopBeats(
                  folder.write("loop.aif", chunk("FORM", "AIFF" + samples + chunk("APPL", id + "...." + entry)))),
              16);
    EXPECT_FALSE(AudioIO::appleLoopBeats(folder.write("plain.aif", chunk("FORM", "AIFF" + samples))));
}

TEST(LoopMetadata, ReadsRisingBeatTimesAndTiesASectionToThem) {
    using Times = std::optional<std::vector<double>>;
    // At least two times are needed, and each must be later than the one before; otherwise nothing
    // is returned.
    const std::pair<const char*, Times> cases[] = {{R"({"beats":[{"t":0},{"t":0.5}]})", {{0, 0.5}}},
                                                   {R"({"initial":{"beats":[{"t":1},{"t":2}]}})", {{1, 2}}},
                                                   {R"({"beats":[{"t":1},{"t":1}]})", {}},
                                                   {R"({"beats":[{"t":1}]})", {}}};
    for (const auto& [json, expected] : cases) {
        // Wraps the deflated text as zlib does: two header bytes in front and four bytes in the
        // place of the checksum, whose value the reader does not insist on.
        const std::string zlib = "x\x9c" + std::string(asText(Deflate::encode(asBytes(json)))) + "sum.";
        const Scratch folder;
        // The name of 3 bytes is followed by a pad byte, which must be skipped to find the next
        // chunk.
        const Path file = folder.write("a.aif", chunk("FORM", "AIFF" + chunk("NAME", "odd") + chunk("ResU", zlib)));
        EXPECT_EQ(AudioIO::smartTempoBeats(file), expected) << json;
    }
    const auto section = AudioIO::beatWarps({0, 0.5, 1, 1.5}, 0.25, 1.25);
    // Markers pair a beat, counted from the start of the section, with its time. The section
    // starts half a beat before the beat at 0.5 s, which is therefore at 0.5, and ends half a beat
    // after the one at 1 s, at 2.
    EXPECT_EQ(section.markers, (std::vector<WarpMarker>{{0, 0.25}, {0.5, 0.5}, {1.5, 1}, {2, 1.25}}));
    // Beyond the known beats the nearest spacing goes on: 1 beat up to 1 s, 2 more up to 2.5 s,
    // and 2 of half a second each up to 3.5 s make 5.
    EXPECT_EQ(AudioIO::beatWarps({1, 2, 2.5}, 0, 3.5).beats, 5);
}

TEST(Rex2, ReadsTheFactsOfAWholeFile) {
    const auto slice = [](std::string_view fields) { return chunk("SLCE", unhex(fields)); };
    // The last field is the tempo in thousandths: 0x1d6b4 is 120,500, hence 120.5.
    const std::string global = chunk("GLOB", unhex("00000003 0001 03 06 08 00000000000000 0001d6b4"));
    // The positions are 100, 500, 100, 200 and 0. For playing they are sorted, the repeated 100
    // counts once, 200 with its length of 1 is passed over, and 500 opens no slice, as the last
    // range ends there.
    const std::string slices = slice("00000064 00000009") + slice("000001f4 00000009") + slice("00000064 00000002") +
                               slice("000000c8 00000001") + slice("00000000 00000009");
    const std::string sound = chunk("SINF", unhex("02 00 0000ac44 00000258 00000000 000001f4"));
    const std::string file = chunk("CAT ", "REX2" + global + chunk("CAT ", "SLCL" + slices) + sound);

    const Rex2::Info info = Rex2::readInfo(asBytes(file)).value();
    EXPECT_EQ(std::tuple(info.channels, info.frames, info.tempo, info.lengthBeats()), std::tuple(2, 600, 120.5, 4.5));
    EXPECT_EQ(Rex2::playSlices(info), (std::vector<Rex2::FrameRange>{{0, 100}, {100, 500}}));
    EXPECT_EQ(Rex2::liveFrames(info), 445'000);
    // The last byte belongs to the sound chunk, so leaving it off makes that chunk incomplete; in
    // the next case the chunk is absent.
    EXPECT_FALSE(Rex2::readInfo(asBytes(file).first(file.size() - 1)));
    EXPECT_FALSE(Rex2::readInfo(asBytes(chunk("CAT ", "REX2" + global))));
}

}  // namespace
}  // namespace trell

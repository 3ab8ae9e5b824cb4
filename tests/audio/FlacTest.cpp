/*
 * Encodes generated samples with the flac command-line program and checks that Flac::decode gives
 * them back bit for bit, that Flac::facts agrees with it, and that damaged or oversized input ends
 * in Flac::Bad. variedSamples makes the samples, packed turns them into raw bytes, and encoded
 * runs flac over those and returns the finished file in memory. The tests then decode that file as
 * it is, or cut and alter it first. The flac program has to be there to run.
 */
#include <random>

#include "audio/Flac.h"
#include "audio/Pcm.h"
#include "platform/FileSystem.h"
#include "support/Program.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace trell {
namespace {

// A tone, noise, silence and a coarse tone, which between them call for every kind of subframe.
std::vector<int64_t> variedSamples(int bits, int channels) {
    // The four kinds of sound take 9,000 frames each, so the tone is indexed up to frame 35,999
    // and must be at least that long.
    constexpr size_t section = 9000;
    std::mt19937 random(1);
    const Signal tone = sineWave(220, 1);
    std::vector<int64_t> samples;
    for (size_t frame = 0; frame < 4 * section; ++frame) {
        for (int channel = 0; channel < channels; ++channel) {
            // The generator gives 0 to 2^32 - 1, which this maps to -1 up to just below 1. Its
            // seed is fixed, so each run encodes the same samples.
            const double noise = static_cast<double>(random()) / 0x1p31 - 1;
            const int64_t own = Pcm::quantise(tone[frame] + noise * 0.002, bits);
            // Clearing the low three bits turns 13 into 8 and -3 into -8, which lets the encoder
            // store the samples as wasted bits plus a shorter number.
            const int64_t kinds[] = {own, Pcm::quantise(noise, bits), -3, own & ~7};
            samples.push_back(kinds[frame / section]);
        }
    }
    return samples;
}

Bytes packed(const std::vector<int64_t>& samples, int width, int shift = 0) {
    Bytes bytes(samples.size() * width);
    uint8_t* next = bytes.data();
    // The shift widens a sample to a larger format: an 8-bit 5 written as 16 bits with a shift of
    // 8 becomes 1280.
    for (const int64_t sample : samples) next = Pcm::put(next, sample << shift, width);
    return bytes;
}

Bytes encoded(const std::vector<int64_t>& samples, int bits, int channels, const std::string& level) {
    const Scratch folder;
    // Raw samples carry no header, so flac must be told their byte order, sign, rate, width and
    // channels.
    runProgram({"flac", level, "--force-raw-format", "--endian=little", "--sign=signed", "--sample-rate=11025",
                "--no-padding", "--bps=" + std::to_string(bits), "--channels=" + std::to_string(channels), "-o",
                folder / "a.flac", folder.write("a.raw", packed(samples, bits / 8))});
    return readFile(folder / "a.flac");
}

TEST(Flac, DecodesWhatTheReferenceEncoderWroteBitForBit) {
    for (const int bits : {8, 16, 24}) {
        for (const int channels : {1, 2}) {
            for (const char* level : {"-0", "-8"}) {
                SCOPED_TRACE(testing::Message() << bits << " bits, " << channels << " channels, " << level);
                const auto samples = variedSamples(bits, channels);
                const Bytes file = encoded(samples, bits, channels, level);
                const Flac::Decoded decoded = Flac::decode(file);
                EXPECT_TRUE(decoded.md5OK);
                // 8-bit sound is decoded to 16 bits, so the samples expected below are two bytes
                // wide and shifted by 8; for 16 and 24 bits the shift is 0.
                EXPECT_EQ(std::tuple(decoded.rate, decoded.channels, decoded.bits),
                          std::tuple(11025, channels, std::max(bits, 16)));
                EXPECT_TRUE(decoded.pcm == packed(samples, decoded.bits / 8, decoded.bits - bits));
                // The header alone tells all of it but the samples.
                const auto facts = Flac::facts(file);
                ASSERT_TRUE(facts);
                EXPECT_EQ(std::tuple(facts->rate, facts->channels, facts->bits, facts->frames),
                          std::tuple(decoded.rate, decoded.channels, decoded.bits, decoded.frames));
            }
        }
    }
}

TEST(Flac, LeavesTheRoomAskedForBeforeTheSamples) {
    const Bytes file = encoded(variedSamples(16, 2), 16, 2, "-5");
    const Bytes whole = Flac::decode(file).pcm;
    Bytes roomy = Flac::decode(file, Limits::decodedSampleBytes, 44).pcm;
    EXPECT_TRUE(std::all_of(roomy.begin(), roomy.begin() + 44, [](uint8_t byte) { return byte == 0; }));
    roomy.erase(roomy.begin(), roomy.begin() + 44);
    EXPECT_TRUE(roomy == whole);
    // 20 bytes end inside the STREAMINFO block. Facts answers that with nothing, where decode
    // throws.
    EXPECT_FALSE(Flac::facts(ByteView(file).first(20)));
}

TEST(Flac, TellsDamageApartFromAWrongSignatureOrATag) {
    // The MD5 signature follows the 4-byte marker, a 4-byte block header and 18 bytes of stream
    // facts: 4 + 4 + 18 = 26.
    constexpr size_t signature = 26;
    Bytes file = encoded(variedSamples(16, 1), 16, 1, "-5");
    EXPECT_THROW(Flac::decode(ByteView(file).first(file.size() - 3)), Flac::Bad);
    EXPECT_THROW(Flac::decode(ByteView(file).first(20)), Flac::Bad);
    file[signature] ^= 1;
    EXPECT_FALSE(Flac::decode(file).md5OK);
    // A signature of zeros means in FLAC that none was stored, so there is nothing to contradict
    // the samples. The 128 bytes put after the last frame must not count as damage either.
    std::fill_n(&file[signature], 16, 0);
    file.insert(file.end(), 128, 'T');
    EXPECT_TRUE(Flac::decode(file).md5OK);
}

TEST(Flac, RefusesATinyFileThatDecodesPastTheLimit) {
    const Bytes file = encoded(std::vector<int64_t>(100'000), 16, 1, "-5");
    // 100,000 mono samples of 16 bits take 200,000 bytes: a limit of just that passes, and one
    // byte less is refused.
    EXPECT_EQ(Flac::decode(file, 200'000).frames, 100'000);
    EXPECT_THROW(Flac::decode(file, 199'999), Flac::Bad);
}

TEST(Flac, FailsOnlyWithBadWhateverByteIsDamaged) {
    auto samples = variedSamples(24, 2);
    samples.resize(200);
    const Bytes file = encoded(samples, 24, 2, "-8");
    int refused = 0;
    // As 3 and 8 share no factor, steps of three bits still reach every byte: bits 0, 3 and 6 of
    // the first, 1, 4 and 7 of the second, 2 and 5 of the third.
    for (size_t bit = 0; bit < file.size() * 8; bit += 3) {
        Bytes damaged = file;
        damaged[bit / 8] ^= 1 << bit % 8;
        // An exception of another type leaves the loop and fails the test. Decoding without one is
        // allowed, since a flip in the signature only clears md5OK.
        try {
            Flac::decode(damaged);
        } catch (const Flac::Bad&) {
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace trell

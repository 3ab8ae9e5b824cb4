#include <fmt/core.h>

#include "devices/sampler/SampleFrames.h"
#include "devices/sampler/SamplerVoice.h"
#include "platform/Output.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace trell {
namespace {

using SamplerAudio::SampleFrames;

// A sample plays the same from its file as decoded, and as the whole-file reader reads it. Integers of 32 bits would
// lose precision as floats, and stay in the file.
TEST(SampleFrames, PlaysFromTheFileWhatItHoldsDecoded) {
    const Scratch folder;
    const Signal left = sineWave(440, 0.05);
    const Signal right = sineWave(660, 0.05, 44100, 1.5);  // beyond full scale: a file of floats
    const std::tuple<int, Signal, int64_t> cases[] = {{16, left, 4}, {24, left, 4}, {32, left, 0}, {24, right, 4}};
    for (const auto& [bits, second, floatBytes] : cases) {
        const Path file = writeWav(folder / fmt::format("{}-{}.wav", bits, second[1]), {left, second}, 44100, bits);
        const auto whole = SamplerAudio::readWAV(file);
        const auto sample = SampleFrames::open(file);
        ASSERT_TRUE(whole && sample) << bits;
        EXPECT_EQ(std::tuple(sample->rate(), sample->channels(), sample->bits(), sample->frames()),
                  std::tuple(whole->rate, whole->channels, whole->bits, std::ssize(whole->data[0])))
            << bits;
        EXPECT_EQ(sample->bytesToDecode(), sample->frames() * 2 * floatBytes) << bits;

        auto sampler = std::make_shared<Sampler>(file);
        sampler->rootKey = 60;
        const auto rendered = [&] { return SamplerAudio::renderSound({{sampler, sample}}, {67, 100, -1}, 3000); };
        const SamplerAudio::Channels fromFile = rendered();
        const int64_t third = sample->frames() / 3;
        sample->decode(third);  // the rest is read from the file
        EXPECT_EQ(sample->bytesToDecode(third), 0) << bits;
        EXPECT_EQ(sample->bytesToDecode(), (sample->frames() - third) * 2 * floatBytes) << bits;
        EXPECT_EQ(rendered(), fromFile) << bits;
        sample->decode();
        EXPECT_EQ(sample->bytesToDecode(), 0) << bits;
        EXPECT_EQ(rendered(), fromFile) << bits;
        for (int channel = 0; channel < 2; ++channel) {
            sample->withChannel(channel, [&](const auto& at) {
                for (int64_t frame = 0; frame < sample->frames(); frame += 97) {
                    ASSERT_EQ(at(frame), whole->data[channel][frame]) << bits;
                }
            });
        }
    }

    writeNewFile(folder / "text.wav", asBytes(std::string_view("not audio")));
    EXPECT_FALSE(SampleFrames::open(folder / "text.wav"));
}

}  // namespace
}  // namespace trell

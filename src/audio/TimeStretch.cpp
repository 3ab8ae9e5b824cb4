/*
 * Changes the length and pitch of audio by handing a platform stretcher two callbacks, one that
 * reads input frames on request and one that takes finished blocks. `render` works on 24-bit PCM
 * and may change both; `shiftPitch` works on floats and keeps the length. Both fix the size of the
 * result beforehand and drop whatever the stretcher delivers beyond it.
 */
#include "audio/TimeStretch.h"

#include <cmath>

#include "audio/Pcm.h"
#include "audio/Wav.h"
#include "base/ConversionError.h"
#include "platform/Stretcher.h"

namespace trell::TimeStretch {
namespace {

// What the stretcher can work with.
constexpr int lowestRate = 4000;
constexpr int highestRate = 384'000;
constexpr int mostChannels = 64;
// Holds in both directions, from 1/32 to 32. For pitch that is 2^5, or 60 semitones up or down.
constexpr double greatestRatio = 32;

AudioBlock blockOf(const LogicPCM& pcm, int64_t firstFrame, int64_t frames) {
    AudioBlock block(pcm.channels, std::vector<float>(frames));
    // Samples are interleaved, so frame 100 of stereo audio starts at byte 100 * 2 * 3 = 600.
    ByteView rest = ByteView(pcm.data).subspan(firstFrame * pcm.channels * LogicPCM::sampleBytes);
    for (int64_t frame = 0; frame < frames; ++frame) {
        for (std::vector<float>& channel : block) {
            channel[frame] = static_cast<float>(Pcm::sampleOf(rest.first(LogicPCM::sampleBytes)));
            rest = rest.subspan(LogicPCM::sampleBytes);
        }
    }
    return block;
}

// Fills the front of the room, as far as it goes, and returns the rest of it.
std::span<uint8_t> fill(std::span<uint8_t> room, const AudioBlock& block) {
    constexpr int64_t scale = Pcm::fullScale(LogicPCM::bits);
    // The room is tested once per frame, so it must hold whole frames. `render` sizes it that way.
    for (size_t frame = 0; frame < block.front().size() && !room.empty(); ++frame) {
        for (const std::vector<float>& channel : block) {
            const double scaled = roundHalfAway(double{channel[frame]} * scale);
            // A sample of 1.0 scales to `scale`, one more than the format can hold, and is clamped
            // to `scale - 1`.
            Pcm::put(room.data(), clampToInteger<int64_t>(scaled, -scale, scale - 1), LogicPCM::sampleBytes);
            room = room.subspan(LogicPCM::sampleBytes);
        }
    }
    return room;
}

}  // namespace

std::vector<float> shiftPitch(std::span<const float> samples, int rate, int channels, double semitones) {
    // 12 semitones give 2 and -12 give 0.5. A shift that is not finite counts as none.
    const double pitchScale = std::isfinite(semitones) ? std::exp2(semitones / 12) : 1;
    // Comes before the format check, so unshifted audio is returned even at a rate the stretcher
    // does not take.
    if (channels < 1 || samples.empty() || pitchScale == 1) return {samples.begin(), samples.end()};
    if (rate < lowestRate || rate > highestRate || channels > mostChannels ||
        std::max(pitchScale, 1 / pitchScale) > greatestRatio) {
        throw ConversionError("time-stretch: unsupported format", "TimeStretch-73");
    }
    const auto width = size_t(channels);
    const auto frames = static_cast<int64_t>(samples.size() / width);
    // Starts as zeros, so the end is silent if the stretcher delivers too little.
    std::vector<float> result(size_t(frames) * width);
    size_t filled = 0;
    stretch({.rate = rate,
             .channels = channels,
             .frames = frames,
             .ratio = 1,
             .pitchScale = pitchScale,
             .read =
                 [&](int64_t first, int64_t count) {
                     AudioBlock block(width, std::vector<float>(size_t(count)));
                     for (int64_t frame = 0; frame < count; ++frame)
                         for (size_t c = 0; c < width; ++c)
                             block[c][size_t(frame)] = samples[(size_t(first + frame)) * width + c];
                     return block;
                 },
             .write =
                 [&](const AudioBlock& block) {
                     // `filled` carries over from block to block, so blocks must arrive in playing
                     // order.
                     for (size_t frame = 0; frame < block.front().size() && filled < result.size(); ++frame)
                         for (size_t c = 0; c < width; ++c) result[filled++] = block[c][frame];
                 }});
    return result;
}

LogicPCM render(const LogicPCM& pcm, double seconds, double semitones) {
    // The target is in whole frames: 2.5 seconds at 44100 Hz are 110250.
    const double target = roundHalfEven(seconds * pcm.rate);
    if (pcm.frames() == 0 || !std::isfinite(target) || target < 1) {
        throw ConversionError("time-stretch: empty audio", "TimeStretch-13");
    }
    const WavFormat format{pcm.rate, pcm.channels, LogicPCM::bits};
    // Must come before the result is allocated, as its size follows from the requested seconds.
    checkWavLength(format, target);
    // Output over input: 44100 frames stretched to 66150 give 1.5. It is taken from the rounded
    // target, so an equal frame count gives exactly 1 and the audio is returned as it is.
    const double ratio = target / static_cast<double>(pcm.frames());
    const double pitchScale = std::isfinite(semitones) ? std::exp2(semitones / 12) : 1;
    if (ratio == 1 && pitchScale == 1) return pcm;
    if (pcm.rate < lowestRate || pcm.rate > highestRate || pcm.channels > mostChannels ||
        std::max(ratio, 1 / ratio) > greatestRatio || std::max(pitchScale, 1 / pitchScale) > greatestRatio) {
        throw ConversionError("time-stretch: unsupported format", "TimeStretch-16");
    }

    LogicPCM result{pcm.channels, pcm.rate, Bytes(toInteger<int64_t>(target) * format.frameBytes())};
    // `room` is the unwritten rest of `result.data`, which must not be resized while the stretcher
    // runs.
    std::span<uint8_t> room = result.data;
    stretch({.rate = pcm.rate,
             .channels = pcm.channels,
             .frames = pcm.frames(),
             .ratio = ratio,
             .pitchScale = pitchScale,
             .read = [&](int64_t first, int64_t frames) { return blockOf(pcm, first, frames); },
             .write = [&](const AudioBlock& block) { room = fill(room, block); }});
    // The room has not shrunk, so the stretcher delivered nothing.
    if (room.size() == result.data.size()) throw ConversionError("time-stretch: render failed (0)", "TimeStretch-59");
    return result;
}

}  // namespace trell::TimeStretch

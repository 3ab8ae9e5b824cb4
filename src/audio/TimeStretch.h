// Stretching decoded audio to an exact length at its own pitch, or at a pitch moved by some semitones.
#pragma once

#include <span>
#include <vector>

#include "base/Bytes.h"

namespace trell {

// Audio as Logic projects hold it: interleaved signed little-endian samples of 24 bits.
struct LogicPCM {
    static constexpr int bits = 24;
    static constexpr int sampleBytes = bits / 8;

    int channels = 0;
    int rate = 0;
    Bytes data;

    int64_t frames() const { return channels > 0 ? std::ssize(data) / (int64_t{sampleBytes} * channels) : 0; }
};

namespace TimeStretch {

// Throws a ConversionError when there is nothing to stretch, or the result would not fit a WAV file.
LogicPCM render(const LogicPCM& pcm, double seconds, double semitones = 0);

// Interleaved samples moved in pitch by some semitones, as many as there were. Throws a ConversionError where the
// stretcher cannot work with them.
std::vector<float> shiftPitch(std::span<const float> samples, int rate, int channels, double semitones);

}  // namespace TimeStretch

}  // namespace trell

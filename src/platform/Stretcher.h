// Changing the length of audio without changing its pitch, and its pitch without changing its length.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace trell {

// A stretch of audio, one list of samples for each channel.
using AudioBlock = std::vector<std::vector<float>>;

struct StretchJob {
    int rate;
    int channels;
    int64_t frames;
    double ratio;           // 2 doubles the length
    double pitchScale = 1;  // 2 raises it an octave

    // Asked twice for each part of the input.
    std::function<AudioBlock(int64_t firstFrame, int64_t frames)> read;
    // Gets the output in order, without delay. It may end a few frames early, or go on with silence.
    std::function<void(const AudioBlock&)> write;
};

void stretch(const StretchJob& job);

}  // namespace trell

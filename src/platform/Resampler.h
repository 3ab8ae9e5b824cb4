// Changing the sample rate of audio that arrives in pieces.
#pragma once

#include <memory>
#include <span>
#include <vector>

struct soxr;

namespace trell {

// Samples are interleaved. The output as a whole is not delayed, and is as long in time as the input.
class Resampler {
public:
    Resampler(int fromRate, int toRate, int channels);

    // What is ready so far, which may be nothing.
    std::vector<float> process(std::span<const float> samples);
    // What was held back.
    std::vector<float> finish();

private:
    std::vector<float> run(const float* input, size_t frames);

    std::unique_ptr<soxr, void (*)(soxr*)> converter_;
    size_t channels_;
};

}  // namespace trell

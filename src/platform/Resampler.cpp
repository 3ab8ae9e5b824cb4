/*
 * Feeds interleaved float samples to libsoxr and gathers what it makes. The converter keeps state
 * between calls, so pieces must arrive in order, with `finish` last.
 */
#include "platform/Resampler.h"

#include <soxr.h>

#include "base/ConversionError.h"

namespace trell {
namespace {

constexpr size_t blockFrames = 16384;

void check(soxr_error_t error) {
    if (error) throw ConversionError(std::string("sample-rate conversion failed: ") + error);
}

}  // namespace

Resampler::Resampler(int fromRate, int toRate, int channels) : converter_(nullptr, soxr_delete), channels_(channels) {
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    soxr_error_t error = nullptr;
    converter_.reset(soxr_create(fromRate, toRate, channels, &error, nullptr, &quality, nullptr));
    check(error);
}

std::vector<float> Resampler::process(std::span<const float> samples) {
    // An empty span may have a null pointer, which the library would take for the end of the
    // audio.
    if (samples.empty()) return {};
    // The library counts frames: 1000 stereo samples are 500.
    return run(samples.data(), samples.size() / channels_);
}

std::vector<float> Resampler::finish() { return run(nullptr, 0); }

// No input tells the library that the audio has ended.
std::vector<float> Resampler::run(const float* input, size_t frames) {
    std::vector<float> output;
    size_t made = 0;
    do {
        const size_t filled = output.size();
        // Makes room for a full block, then trims to what was made.
        output.resize(filled + blockFrames * channels_);
        size_t used = 0;
        check(soxr_process(converter_.get(), input, frames, &used, output.data() + filled, blockFrames, &made));
        output.resize(filled + made * channels_);
        input += used * channels_;
        frames -= used;
    } while (frames > 0 || made == blockFrames);
    return output;
}

}  // namespace trell

/*
 * Delivers a section of an audio file in blocks, resampled when another rate is asked for. The
 * constructor turns seconds into source frames, seeks, and works out the length to expect. Each
 * `next` then pulls from `readSource`, through the resampler if there is one. Streams that share a
 * decoder also share its position, so one has to be finished before the next is constructed.
 */
#include "audio/AudioStream.h"

#include <fmt/core.h>

#include "audio/PcmFile.h"
#include "base/ConversionError.h"
#include "base/Limits.h"
#include "base/Numbers.h"
#include "platform/FileSystem.h"

namespace trell {
namespace {

constexpr int64_t blockFrames = 32768;

// The order of the rates does not matter: the same ratio limits going up and going down. A rate of
// zero is refused.
bool canResample(int64_t from, int64_t to) {
    const auto [low, high] = std::minmax(from, to);
    return low > 0 && high <= Limits::sampleRate && high <= low * Limits::resamplingRatio;
}

}  // namespace

std::shared_ptr<AudioDecoder> openAudio(const Path& file) {
    try {
        return std::make_shared<AudioDecoder>(file);
    } catch (const ConversionError&) {
        const auto mapped = tryMapFile(file);
        const auto layout = mapped ? SamplerAudio::pcmLayout(mapped->bytes()) : std::nullopt;
        // Rethrows the decoder's own error, so the caller learns why the file was refused at
        // first.
        if (!layout) throw;
        return std::make_shared<AudioDecoder>(file, *layout);
    }
}

AudioStream::AudioStream(const Path& file, const AudioSection& section) : AudioStream(openAudio(file), section, true) {}

AudioStream::AudioStream(std::shared_ptr<AudioDecoder> source, const AudioSection& section)
    : AudioStream(std::move(source), section, false) {}

// A decoder that was read before must seek even to the start.
AudioStream::AudioStream(std::shared_ptr<AudioDecoder> source, const AudioSection& section, bool fresh)
    : source_(std::move(source)) {
    const AudioInfo& own = source_->info();
    const int rate = section.rate.value_or(own.sampleRate);
    if (rate != own.sampleRate) {
        if (!canResample(own.sampleRate, rate)) {
            throw ConversionError(fmt::format("bad audio format: {} ({} Hz cannot be resampled to {} Hz)",
                                              source_->name(), own.sampleRate, rate),
                                  "Audio-104");
        }
        resampler_.emplace(own.sampleRate, rate, own.channels);
    }
    const auto frameAt = [&](double seconds) {
        return clampToInteger<int64_t>(seconds * own.sampleRate, 0, own.frames);
    };
    const int64_t first = frameAt(section.start);
    // An end before the start gives an empty section instead of a negative count.
    sourceFramesLeft_ = std::max<int64_t>((section.end ? frameAt(*section.end) : own.frames) - first, 0);
    if (sourceFramesLeft_ > 0 && (first > 0 || !fresh)) source_->seek(first);

    const double ratio = static_cast<double>(rate) / own.sampleRate;
    // Reads fewer source frames when the rate goes up, so that a block stays near 32768 frames
    // after resampling: doubling the rate reads 16384. When the rate goes down, the read stays at
    // 32768.
    framesPerRead_ = clampToInteger<int64_t>(blockFrames / ratio, 1, blockFrames);
    info_ = {clampToInteger<int64_t>(roundHalfUp(static_cast<double>(sourceFramesLeft_) * ratio)), rate, own.channels};
}

std::vector<float> AudioStream::next() {
    if (!resampler_) return readSource();
    // The resampler may take a block and give nothing back yet. Returning that would look like the
    // end of the stream, so reading goes on until there is output.
    for (std::vector<float> input = readSource(); !input.empty(); input = readSource()) {
        if (std::vector<float> output = resampler_->process(input); !output.empty()) return output;
    }
    std::vector<float> rest = resampler_->finish();
    // The tail is delivered once. Later calls go straight to `readSource`, which has no frames
    // left and returns nothing.
    resampler_.reset();
    return rest;
}

std::vector<float> AudioStream::readSource() {
    if (sourceFramesLeft_ == 0) return {};
    std::vector<float> samples = source_->read(std::min(sourceFramesLeft_, framesPerRead_));
    // An empty read ends the stream even when frames were still expected. The samples are
    // interleaved, hence the division by the channels.
    sourceFramesLeft_ = samples.empty() ? 0 : sourceFramesLeft_ - std::ssize(samples) / info_.channels;
    // One such sample would spread through the resampler's filter.
    std::ranges::replace_if(
        samples, [](float sample) { return !std::isfinite(sample); }, 0.0f);
    return samples;
}

}  // namespace trell

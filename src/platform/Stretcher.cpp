/*
 * Drives Rubber Band in its offline mode, which needs two passes over the same input: one to study
 * it and one to process it. `feed` supplies identical blocks to both, and output goes to the job's
 * writer as soon as it is ready.
 */
#include "platform/Stretcher.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>

namespace trell {
namespace {

using Library = RubberBand::RubberBandStretcher;

constexpr int64_t blockFrames = 4096;

// The library would write its remarks to standard error.
struct Quiet : Library::Logger {
    void log(const char*) override {}
    void log(const char*, double) override {}
    void log(const char*, double, double) override {}
};

// The pointers hold only while the block's channels are neither resized nor destroyed.
std::vector<float*> pointersInto(AudioBlock& block) {
    std::vector<float*> pointers;
    for (std::vector<float>& channel : block) pointers.push_back(channel.data());
    return pointers;
}

// The library can loop for ever on a sound much shorter than its window, so silence is added to a short one.
int64_t paddedFrames(const StretchJob& job) { return std::max<int64_t>(job.frames, job.rate / 8); }

// Hands over the input in blocks, with silence up to the padded length. At a rate of 48000, 1000
// frames become 6000: a block of 4096, of which 1000 are read, and a silent one of 1904 marked as
// last.
template <class Consumer>
void feed(const StretchJob& job, Consumer consume) {
    const int64_t total = paddedFrames(job);
    for (int64_t first = 0; first < total; first += blockFrames) {
        const int64_t frames = std::min(blockFrames, total - first);
        AudioBlock block =
            first < job.frames ? job.read(first, std::min(frames, job.frames - first)) : AudioBlock(job.channels);
        // Fills the rest of a partly read block, or the whole of an empty one, with zeros.
        for (std::vector<float>& channel : block) channel.resize(frames);
        consume(pointersInto(block).data(), frames, first + frames == total);
    }
}

}  // namespace

void stretch(const StretchJob& job) {
    constexpr Library::Options options = Library::Options{Library::OptionProcessOffline} |
                                         Library::OptionThreadingNever | Library::OptionChannelsTogether;
    Library stretcher(job.rate, job.channels, std::make_shared<Quiet>(), options, job.ratio, job.pitchScale);
    // Must match the padded total that `feed` delivers, not the job's own length.
    stretcher.setExpectedInputDuration(paddedFrames(job));
    stretcher.setMaxProcessSize(blockFrames);

    feed(job, [&](float* const* samples, size_t frames, bool isLast) { stretcher.study(samples, frames, isLast); });
    feed(job, [&](float* const* samples, size_t frames, bool isLast) {
        stretcher.process(samples, frames, isLast);
        // `available` returns -1 once all output has been taken, so the loop tests for more than
        // zero.
        for (int ready = stretcher.available(); ready > 0; ready = stretcher.available()) {
            AudioBlock block(job.channels, std::vector<float>(ready));
            stretcher.retrieve(pointersInto(block).data(), ready);
            job.write(block);
        }
    });
}

}  // namespace trell

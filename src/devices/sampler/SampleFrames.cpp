/*
 * Reads PCM samples from a mapped file or from float lists in memory. Opening a file finds its
 * layout, keeps the mapping and refuses data that holds a NaN or an infinity. Decoding then moves
 * frames from the mapping into `decoded_`, front to back, and `decodedFrames_` marks the border
 * between the two sources. Both passes go through the same piecewise reader, which lets pages go
 * as it advances.
 */
#include "devices/sampler/SampleFrames.h"

#include <bit>
#include <cmath>

#include "audio/Pcm.h"

namespace trell::SamplerAudio {
namespace {

// Builds the word by shifts, so neither the machine's byte order nor the alignment of `bytes`
// matters. Little-endian 00 00 80 3F gives 0x3F800000, which as a float is 1.
template <class Word>
Word wordAt(const uint8_t* bytes, bool bigEndian) {
    Word word = 0;
    for (size_t i = 0; i < sizeof(Word); ++i) {
        word |= Word{bytes[bigEndian ? sizeof(Word) - 1 - i : i]} << (8 * i);
    }
    return word;
}

}  // namespace

SampleFrames::SampleFrames(int rate, int bits, std::vector<std::vector<float>> channels)
    : rate_(rate),
      channels_(static_cast<int>(channels.size())),
      bits_(bits),
      frames_(channels.empty() ? 0 : std::ssize(channels.front())),
      decoded_(std::move(channels)),
      decodedFrames_(frames_) {}

std::shared_ptr<SampleFrames> SampleFrames::open(const Path& file) {
    auto mapped = tryMapFile(file);
    if (!mapped) return nullptr;
    const auto layout = pcmLayout(mapped->bytes());
    if (!layout) return nullptr;
    std::shared_ptr<SampleFrames> sample(new SampleFrames);
    sample->rate_ = layout->rate;
    sample->channels_ = layout->channels;
    sample->bits_ = layout->bits == 16 && !layout->isFloat ? 16 : 24;
    sample->width_ = layout->bits / 8;
    // Whole frames only: 1,003 bytes of 16-bit stereo make 250 frames, and the last 3 bytes are
    // left out.
    sample->frames_ = layout->bytes / (sample->width_ * layout->channels);
    sample->samples_ = mapped->bytes().data() + layout->offset;
    sample->layout_ = *layout;
    // `samples_` points into this mapping, so it holds only as long as `file_` does.
    sample->file_ = std::move(mapped);
    if (!sample->allFinite()) return nullptr;
    return sample;
}

double SampleFrames::valueIn(const uint8_t* at) const {
    if (!layout_.isFloat)
        return Pcm::sampleOf(ByteView(at, width_), layout_.bigEndian ? std::endian::big : std::endian::little);
    if (width_ == 4) return std::bit_cast<float>(wordAt<uint32_t>(at, layout_.bigEndian));
    return std::bit_cast<double>(wordAt<uint64_t>(at, layout_.bigEndian));
}

// Integers always are; floats are looked at once, and their pages let go again.
bool SampleFrames::allFinite() const {
    if (!layout_.isFloat) return true;
    return forEachPiece([&](int64_t first, int64_t end) {
        for (int64_t frame = first; frame < end; ++frame) {
            for (int channel = 0; channel < channels_; ++channel) {
                if (!std::isfinite(valueAt(frame, channel))) return false;
            }
        }
        return true;
    });
}

template <class Read>
bool SampleFrames::forEachPiece(Read read) const {
    constexpr int64_t pieceFrames = int64_t{1} << 20;
    const ByteView samples(samples_, layout_.bytes);
    for (int64_t first = 0; first < frames_; first += pieceFrames) {
        const int64_t end = std::min(frames_, first + pieceFrames);
        const bool goOn = read(first, end);
        // Let go before the answer is looked at, so that a piece that ends the reading is released
        // too.
        file_->release(samples.subspan(first * channels_ * width_, (end - first) * channels_ * width_));
        if (!goOn) return false;
    }
    return true;
}

// Integers of 16 and 24 bits and 32-bit floats are exact as floats; other samples stay in the file.
int64_t SampleFrames::bytesToDecode(int64_t end) const {
    if (!file_) return 0;
    const bool exact = layout_.isFloat ? width_ == 4 : width_ <= 3;
    const int64_t more = std::max<int64_t>(std::min(end, frames_) - decodedFrames_, 0);
    return exact ? more * channels_ * static_cast<int64_t>(sizeof(float)) : 0;
}

void SampleFrames::decode(int64_t end) {
    if (bytesToDecode(end) == 0) return;
    const int64_t last = std::min(end, frames_);
    decoded_.resize(channels_);
    try {
        // Reserving room in every channel before any frame is added keeps the channels equally
        // long and `decodedFrames_` right when memory runs out.
        for (std::vector<float>& channel : decoded_) channel.reserve(last);
    } catch (const std::bad_alloc&) {
        // Where this process may not hold so much, the frames are read from the file as they play.
        for (std::vector<float>& channel : decoded_) channel.shrink_to_fit();
        return;
    }
    forEachPiece([&](int64_t first, int64_t pieceEnd) {
        // Starts after the frames already held: with 1,000 decoded and `end` at 3,000, frames
        // 1,000 to 2,999 are added.
        for (int64_t frame = std::max(first, decodedFrames_); frame < std::min(pieceEnd, last); ++frame) {
            for (int channel = 0; channel < channels_; ++channel) {
                decoded_[channel].push_back(static_cast<float>(valueAt(frame, channel)));
            }
        }
        return pieceEnd < last;
    });
    decodedFrames_ = last;
    if (decodedFrames_ < frames_) return;
    // From here `withChannel` must serve from memory alone, which it tells by the empty `file_`.
    file_.reset();
    samples_ = nullptr;
}

}  // namespace trell::SamplerAudio

// A sample's frames as a sampler plays them, full scale 1: held decoded as 32-bit floats, or read where they lie in
// the file, so that a conversion need not hold every sample it plays.
#pragma once

#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "audio/PcmFile.h"
#include "platform/FileSystem.h"

namespace trell::SamplerAudio {

class SampleFrames {
public:
    // Frames in memory, one list a channel, none shorter than the first.
    SampleFrames(int rate, int bits, std::vector<std::vector<float>> channels);
    // The file's frames, left where they are: none where `readWAV` reads none.
    static std::shared_ptr<SampleFrames> open(const Path& file);

    int rate() const { return rate_; }
    int channels() const { return channels_; }
    int bits() const { return bits_; }  // what a rendering of it should be written at: 16 for a 16-bit source, else 24
    int64_t frames() const { return frames_; }

    // What the frames before `end` take in memory once decoded; 0 when they already are, or would lose precision as
    // floats and so are always read from the file.
    int64_t bytesToDecode(int64_t end = std::numeric_limits<int64_t>::max()) const;
    // Holds the frames before `end` in memory from now on, and lets the file go once all are.
    void decode(int64_t end = std::numeric_limits<int64_t>::max());

    // Calls `play` with channel `channel` as a function from a frame to its value.
    template <class Play>
    decltype(auto) withChannel(int channel, Play&& play) const {
        if (decodedFrames_ == 0) return play(Mapped{*this, channel});
        if (!file_) return play(InMemory{decoded_[channel].data()});
        return play(Partly{decoded_[channel].data(), decodedFrames_, *this, channel});
    }

private:
    struct InMemory {
        const float* values;
        double operator()(int64_t frame) const { return values[frame]; }
    };
    struct Partly {
        const float* values;
        int64_t decoded;
        const SampleFrames& sample;
        int channel;
        double operator()(int64_t frame) const {
            return frame < decoded ? values[frame] : sample.valueAt(frame, channel);
        }
    };
    struct Mapped {
        const SampleFrames& sample;
        int channel;
        double operator()(int64_t frame) const { return sample.valueAt(frame, channel); }
    };

    SampleFrames() = default;
    double valueAt(int64_t frame, int channel) const {
        const uint8_t* at = samples_ + (frame * channels_ + channel) * width_;
        // 16-bit files, the common ones, at once: the same values as the general reading, which scales a sample to
        // 32 bits.
        if (width_ == 2 && !layout_.isFloat && !layout_.bigEndian) {
            return static_cast<int16_t>(at[0] | at[1] << 8) / static_cast<double>(int64_t{1} << 15);
        }
        return valueIn(at);
    }
    double valueIn(const uint8_t* at) const;
    bool allFinite() const;
    // Reads the file a piece of frames at a time, `read(first, end)` until it answers false, letting each piece's pages
    // go once read.
    template <class Read>
    bool forEachPiece(Read read) const;

    int rate_ = 0;
    int channels_ = 0;
    int bits_ = 24;
    int64_t frames_ = 0;
    std::vector<std::vector<float>> decoded_;  // the first `decodedFrames_` of each channel
    int64_t decodedFrames_ = 0;
    std::optional<MappedFile> file_;
    RawLayout layout_;
    const uint8_t* samples_ = nullptr;
    int width_ = 2;  // bytes of a sample in the file
};

}  // namespace trell::SamplerAudio

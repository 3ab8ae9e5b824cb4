// A sample's frames as a sampler plays them, full scale 1: held decoded as 32-bit floats, or read where they lie in
// the file, so that a conversion need not hold every sample it plays.
#pragma once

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

    // What the frames take in memory once decoded; 0 when they already are, or would lose precision as floats and
    // so are always read from the file.
    int64_t bytesToDecode() const;
    // Holds the frames in memory from now on, and lets the file go.
    void decode();

    // Calls `play` with channel `channel` as a function from a frame to its value.
    template <class Play>
    decltype(auto) withChannel(int channel, Play&& play) const {
        if (file_) return play(Mapped{*this, channel});
        return play(InMemory{decoded_[channel].data()});
    }

private:
    struct InMemory {
        const float* values;
        double operator()(int64_t frame) const { return values[frame]; }
    };
    struct Mapped {
        const SampleFrames& sample;
        int channel;
        double operator()(int64_t frame) const { return sample.valueAt(frame, channel); }
    };

    SampleFrames() = default;
    double valueAt(int64_t frame, int channel) const;
    bool allFinite() const;
    // Reads the file a piece of frames at a time, `read(first, end)` until it answers false, letting each piece's pages
    // go once read.
    template <class Read>
    bool forEachPiece(Read read) const;

    int rate_ = 0;
    int channels_ = 0;
    int bits_ = 24;
    int64_t frames_ = 0;
    std::vector<std::vector<float>> decoded_;
    std::optional<MappedFile> file_;
    RawLayout layout_;
    const uint8_t* samples_ = nullptr;
    int width_ = 2;  // bytes of a sample in the file
};

}  // namespace trell::SamplerAudio

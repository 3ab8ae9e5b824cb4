// A section of an audio file at a chosen sample rate, read piece by piece.
#pragma once

#include <memory>
#include <optional>

#include "platform/AudioDecoder.h"
#include "platform/Resampler.h"

namespace trell {

// A decoder of the file. Where the audio library refuses a WAV or AIFF file that our own reader reads (one whose
// data comes before its format, say), our reader's layout of its samples decides. Throws as `AudioDecoder` does.
std::shared_ptr<AudioDecoder> openAudio(const Path& file);

struct AudioSection {
    std::optional<int> rate;    // none keeps the file's
    double start = 0;           // seconds
    std::optional<double> end;  // none is the end of the file
};

class AudioStream {
public:
    // Throws as `AudioDecoder` does.
    explicit AudioStream(const Path& file, const AudioSection& section = {});
    // A section of a file opened before, so that a file that several sections play is opened, and decoded where it
    // must be, once. Streams over one decoder are read one after the other.
    AudioStream(std::shared_ptr<AudioDecoder> source, const AudioSection& section);

    // Of what the stream delivers. A file that states its length wrongly delivers fewer frames.
    const AudioInfo& info() const { return info_; }

    // The next interleaved frames, full scale 1 and all finite. Empty at the end. `Pcm::encode` makes bytes of them.
    std::vector<float> next();

private:
    AudioStream(std::shared_ptr<AudioDecoder> source, const AudioSection& section, bool fresh);
    std::vector<float> readSource();

    std::shared_ptr<AudioDecoder> source_;
    std::optional<Resampler> resampler_;
    AudioInfo info_;
    int64_t sourceFramesLeft_;
    int64_t framesPerRead_;
};

}  // namespace trell

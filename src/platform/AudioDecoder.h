// Reading audio files of any common format. AAC and M4A need the `ffmpeg` program.
#pragma once

#include <cstdio>
#include <memory>
#include <vector>

#include "base/Path.h"

struct sf_private_tag;

namespace trell {

struct AudioInfo {
    int64_t frames = 0;
    int sampleRate = 0;
    int channels = 0;

    // Seconds.
    double duration() const { return sampleRate > 0 ? static_cast<double>(frames) / sampleRate : 0; }
    bool operator==(const AudioInfo&) const = default;
};

class AudioDecoder {
public:
    // Throws the system's error for a file that cannot be opened, and "bad audio format" with the file's name for one
    // that is not audio.
    explicit AudioDecoder(const Path& path);

    const AudioInfo& info() const { return info_; }
    // The file's name, for messages.
    const std::string& name() const { return name_; }

    void seek(int64_t frame);
    // Interleaved samples, full scale 1. Fewer frames than asked for at the end. Throws when the file is damaged.
    std::vector<float> read(int64_t frames);

private:
    bool openSound();
    [[noreturn]] void failToRead() const;

    std::string name_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
    std::unique_ptr<sf_private_tag, int (*)(sf_private_tag*)> sound_;
    AudioInfo info_;
};

}  // namespace trell

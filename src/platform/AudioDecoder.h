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

// Where the samples of an uncompressed file lie, and how they are stored, as a reader of its container found them.
struct RawLayout {
    int64_t offset = 0;  // bytes
    int64_t bytes = 0;
    int rate = 0;
    int channels = 0;
    int bits = 16;  // 16, 24 or 32, or 32 or 64 for floats
    bool isFloat = false;
    bool bigEndian = false;
};

class AudioDecoder {
public:
    // Throws the system's error for a file that cannot be opened, and "bad audio format" with the file's name for one
    // that is not audio.
    explicit AudioDecoder(const Path& path);
    // The samples that the layout describes, and nothing else of the file. Throws as the other does.
    AudioDecoder(const Path& path, const RawLayout& layout);
    ~AudioDecoder();

    const AudioInfo& info() const { return info_; }
    // The file's name, for messages.
    const std::string& name() const { return name_; }

    void seek(int64_t frame);
    // Interleaved samples, full scale 1. Fewer frames than asked for at the end. Throws when the file is damaged.
    std::vector<float> read(int64_t frames);

private:
    bool openSound();
    [[noreturn]] void failToRead() const;

    struct Window;

    std::string name_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
    std::unique_ptr<Window> window_;  // what a raw layout lets the library see of the file
    std::unique_ptr<sf_private_tag, int (*)(sf_private_tag*)> sound_;
    AudioInfo info_;
};

}  // namespace trell

// Decoding the FLAC samples that songs carry inside them. `wavFile` in Wav.h makes a file of the result.
#pragma once

#include <exception>
#include <optional>

#include "base/Bytes.h"
#include "base/Limits.h"

namespace trell::Flac {

struct Decoded {
    int rate;
    int channels;
    int bits;  // 16, 24 or 32; narrower samples are shifted up
    int64_t frames;
    Bytes pcm;   // after the room asked for, interleaved, signed, little-endian
    bool md5OK;  // also when the file has no signature
};

struct Bad : std::exception {
    const char* what() const noexcept override { return "bad FLAC data"; }
};

// What `decode` would give but the samples, from the file's stream information alone. None where that is damaged.
struct Facts {
    int rate;
    int channels;
    int bits;
    int64_t frames;  // 0 when the file does not say
};
std::optional<Facts> facts(ByteView file);

// Throws `Bad` for a file that is damaged or decodes to more than `mostBytes`. The samples follow `room` bytes of
// zeros, where a header can go without copying them.
Decoded decode(ByteView file, int64_t mostBytes = Limits::decodedSampleBytes, int64_t room = 0);

}  // namespace trell::Flac

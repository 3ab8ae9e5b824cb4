// Decoding the FLAC samples that songs carry inside them. `wavFile` in Wav.h makes a file of the result.
#pragma once

#include <exception>

#include "base/Bytes.h"
#include "base/Limits.h"

namespace trell::Flac {

struct Decoded {
    int rate;
    int channels;
    int bits;  // 16, 24 or 32; narrower samples are shifted up
    int64_t frames;
    Bytes pcm;   // interleaved, signed, little-endian
    bool md5OK;  // also when the file has no signature
};

struct Bad : std::exception {
    const char* what() const noexcept override { return "bad FLAC data"; }
};

// Throws `Bad` for a file that is damaged or decodes to more than `mostBytes`.
Decoded decode(ByteView file, int64_t mostBytes = Limits::decodedSampleBytes);

}  // namespace trell::Flac

// Uncompressed WAV and AIFF samples as numbers, and back. For other formats and for long files see AudioStream.h.
#pragma once

#include "base/Bytes.h"
#include "base/Path.h"
#include "platform/AudioDecoder.h"

namespace trell::SamplerAudio {

// One list of samples for each channel, full scale 1. The first gives the length, and none is shorter.
using Channels = std::vector<std::vector<double>>;

// Channels of silence, each made in place: no prototype of a channel is held beside them.
Channels silence(int64_t channels, int64_t frames);

struct Wav {
    int rate;
    int channels;
    int bits;  // what a rendering of it should be written at: 16 for a 16-bit source, else 24
    Channels data;
};

// WAV, AIFF or AIFC, with integers of 16, 24 or 32 bits or floats of 32 or 64.
// None for anything else, for a file without frames, and for one with a sample that is not finite.
std::optional<Wav> readWAV(const Path& file);
std::optional<Wav> parseWAV(ByteView file);
// Where the samples lie that `parseWAV` would read, for decoding them piece by piece. None where it reads nothing, but
// a sample that is not finite is not looked for.
std::optional<RawLayout> pcmLayout(ByteView file);

// A WAV or AIFF file that ends before the frames it states, as an interrupted copy leaves it.
struct CutShort {
    int rate;
    int64_t statedFrames, heldFrames;
};
// None for a whole file, and for one that is neither WAV nor AIFF or states no frames.
std::optional<CutShort> cutShort(ByteView file);

// A WAV file of integers, or of 32-bit floats if any sample is beyond full scale. Throws when it would be too long.
Bytes wavData(const Channels& data, int rate, int bits);
// The same file, written piece by piece to a new path. A failure leaves no file.
void writeWAV(const Path& path, const Channels& data, int rate, int bits);
// Interleaved little-endian 32-bit floats, without a header, into `out`, which holds as many bytes as they take.
void storeFloats(std::span<uint8_t> out, const Channels& data);

}  // namespace trell::SamplerAudio

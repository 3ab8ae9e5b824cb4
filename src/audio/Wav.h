// WAV files: where their samples lie, and writing them whole or piece by piece. What does not fit the format's fields
// throws a ConversionError.
#pragma once

#include <optional>

#include "base/ByteWriter.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"

namespace trell {

struct WavFormat {
    int rate;
    int channels;
    int bits;
    bool isFloat = false;

    int64_t frameBytes() const { return int64_t{channels} * bits / 8; }
};

// The samples of a WAV file as its last format and data chunks describe them.
struct WavSamples {
    WavFormat format;  // `bits` as stated, which may be fewer than its container's
    int64_t offset;    // of the first sample in the file
    int64_t bytes;     // that the file holds: a data chunk that runs past the end of the file is cut there
    int64_t statedBytes;

    // The bytes of a frame, each sample taking whole bytes.
    int64_t frameBytes() const { return int64_t{format.channels} * ((format.bits + 7) / 8); }
    int64_t frames() const { return frameBytes() > 0 ? bytes / frameBytes() : 0; }
    // Whether the file ends before the frames its data chunk declares.
    bool isCut() const { return frameBytes() > 0 && bytes / frameBytes() < statedBytes / frameBytes(); }
};

// None for a file that is not a WAV file, lacks either chunk, or holds neither integers nor floats.
std::optional<WavSamples> wavSamples(ByteView file);
// The same, read from the file's chunk headers alone, so that a long file is never held whole.
std::optional<WavSamples> wavSamples(const FilePieces& file);

// Fails when a WAV file cannot hold so many frames. Call it before they are made.
void checkWavLength(const WavFormat& format, double frames);

// The plain header of 44 bytes.
Bytes wavHeader(const WavFormat& format, int64_t dataBytes);
// The longer one that floating-point files should have, with a "fact" chunk.
Bytes wavHeaderWithFact(const WavFormat& format, int64_t dataBytes);

// A whole file around interleaved little-endian samples.
Bytes wavFile(const WavFormat& format, ByteView pcm);

// A new file. It is complete only once `close` has returned.
class WavWriter {
public:
    WavWriter(const Path& path, const WavFormat& format);

    void write(ByteView pcm);
    // Returns the number of frames. `after` are whole chunks to follow the data.
    int64_t close(ByteView after = {});

private:
    WavFormat format_;
    OutputFile file_;
    int64_t dataBytes_ = 0;
};

}  // namespace trell

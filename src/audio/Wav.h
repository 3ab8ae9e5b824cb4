// Writing WAV files, whole or piece by piece. What does not fit the format's fields throws a ConversionError.
#pragma once

#include "base/ByteWriter.h"
#include "platform/Output.h"

namespace trell {

struct WavFormat {
    int rate;
    int channels;
    int bits;
    bool isFloat = false;

    int64_t frameBytes() const { return int64_t{channels} * bits / 8; }
};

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

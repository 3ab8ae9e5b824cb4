// Raw DEFLATE streams (RFC 1951) and the checksum that travels with them.
#pragma once

#include <memory>
#include <optional>
#include <span>

#include "base/Bytes.h"
#include "base/ConversionError.h"

struct libdeflate_compressor;

namespace trell {

namespace Deflate {

// A coder kept for stream after stream, which spares setting one up and making room for each.
class Encoder {
public:
    Encoder();
    Encoder(Encoder&&) noexcept;
    Encoder& operator=(Encoder&&) noexcept;
    ~Encoder();

    Bytes encode(ByteView bytes);

private:
    std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> coder_;
    std::unique_ptr<uint8_t[]> room_;
    size_t roomSize_ = 0;
};

Bytes encode(ByteView bytes);

// Decodes the first stream in the bytes. Fails on a damaged stream, and on one that holds more than `mostBytes`.
// `expectedBytes` only saves time when it is right, so it may come from the file.
DecodedBytes decode(ByteView stream, int64_t mostBytes, int64_t expectedBytes = 0);

// Decodes the first stream into the room, and gives the number of bytes, or none when they do not fit. Fails on a
// damaged stream.
std::optional<int64_t> decodeInto(ByteView stream, std::span<uint8_t> room);

// Fails as a damaged stream does, which `isDamage` tells from a stream that holds too much.
[[noreturn]] void failDamaged();
bool isDamage(const ConversionError& error);

}  // namespace Deflate

namespace CRC32 {

// To go on from earlier bytes, pass their checksum as `start`.
uint32_t checksum(ByteView bytes, uint32_t start = 0);

// The checksum of two runs of bytes one after the other, from the checksum of each and the second's size.
uint32_t joined(uint32_t first, uint32_t second, int64_t secondSize);

}  // namespace CRC32

}  // namespace trell

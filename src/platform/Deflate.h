// Raw DEFLATE streams (RFC 1951) and the checksum that travels with them.
#pragma once

#include <optional>
#include <span>

#include "base/Bytes.h"

namespace trell {

namespace Deflate {

Bytes encode(ByteView bytes);

// Decodes the first stream in the bytes. Fails on a damaged stream, and on one that holds more than `mostBytes`.
// `expectedBytes` only saves time when it is right, so it may come from the file.
DecodedBytes decode(ByteView stream, int64_t mostBytes, int64_t expectedBytes = 0);

// Decodes the first stream into the room, and gives the number of bytes, or none when they do not fit. Fails on a
// damaged stream.
std::optional<int64_t> decodeInto(ByteView stream, std::span<uint8_t> room);

}  // namespace Deflate

namespace CRC32 {

// To go on from earlier bytes, pass their checksum as `start`.
uint32_t checksum(ByteView bytes, uint32_t start = 0);

}  // namespace CRC32

}  // namespace trell

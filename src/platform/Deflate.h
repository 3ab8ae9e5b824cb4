// Raw DEFLATE streams (RFC 1951) and the checksum that travels with them.
#pragma once

#include "base/Bytes.h"

namespace trell {

namespace Deflate {

Bytes encode(ByteView bytes);

// Decodes the first stream in the bytes. Fails on a damaged stream, and on one that holds more than `mostBytes`.
// `expectedBytes` only saves time when it is right, so it may come from the file.
DecodedBytes decode(ByteView stream, int64_t mostBytes, int64_t expectedBytes = 0);

}  // namespace Deflate

namespace CRC32 {

// To go on from earlier bytes, pass their checksum as `start`.
uint32_t checksum(ByteView bytes, uint32_t start = 0);

}  // namespace CRC32

}  // namespace trell

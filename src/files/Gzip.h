// Gzip members (RFC 1952).
#pragma once

#include "base/Bytes.h"

namespace trell::Gzip {

bool isGzip(ByteView bytes);

Bytes compress(ByteView bytes);

// The content of the first member. Fails when it is larger than `mostBytes`.
DecodedBytes decompress(ByteView bytes, int64_t mostBytes);

}  // namespace trell::Gzip

// Gzip members (RFC 1952).
#pragma once

#include "base/Bytes.h"
#include "base/ConversionError.h"

namespace trell::Gzip {

bool isGzip(ByteView bytes);

Bytes compress(ByteView bytes);

// The content of the first member. Fails when it is larger than `mostBytes`.
DecodedBytes decompress(ByteView bytes, int64_t mostBytes);

// Whether an error of `decompress` says that the bytes are damaged, rather than that they unpack to too much.
bool isDamage(const ConversionError& error);

}  // namespace trell::Gzip

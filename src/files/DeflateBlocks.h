// Walking a raw DEFLATE stream (RFC 1951) block by block without unpacking it: how many bytes it holds, and where its
// last block lies. A stream of a few megabytes can hold gigabytes: this tells so before room is made for them, and at
// the cost of reading the stream alone.
#pragma once

#include <optional>

#include "base/Bytes.h"

namespace trell::Deflate {

// The size of the first stream in the bytes, or none when it is more than `mostBytes`, which is told as soon as the
// count passes it. Fails as decoding fails on a damaged stream.
std::optional<int64_t> inflatedSize(ByteView stream, int64_t mostBytes);

// Of the first stream in the bytes, in bits from the start of the bytes, each byte's from its least significant end:
// where its last block starts, which is the bit that marks it the last, and where the stream ends. Fails as
// `inflatedSize` fails.
struct LastBlock {
    int64_t start = 0;
    int64_t end = 0;
};
LastBlock lastBlock(ByteView stream);

}  // namespace trell::Deflate

// How many bytes a raw DEFLATE stream (RFC 1951) holds, found without unpacking them. A stream of a few megabytes can
// hold gigabytes: this tells so before room is made for them, and at the cost of reading the stream alone.
#pragma once

#include <optional>

#include "base/Bytes.h"

namespace trell::Deflate {

// The size of the first stream in the bytes, or none when it is more than `mostBytes`, which is told as soon as the
// count passes it. Fails as decoding fails on a damaged stream.
std::optional<int64_t> inflatedSize(ByteView stream, int64_t mostBytes);

}  // namespace trell::Deflate

// LZ4 blocks, as the published block format lays them out: runs of literals and matches, without a frame.
#pragma once

#include "base/Bytes.h"

namespace trell::Lz4 {

// Appends the block's output to `output`. A match may reach back into what earlier blocks put there, as the blocks of
// a linked chain do. False for damaged data; past `mostBytes` of output it fails with a ConversionError.
bool decodeBlock(ByteView block, Bytes& output, int64_t mostBytes);

}  // namespace trell::Lz4

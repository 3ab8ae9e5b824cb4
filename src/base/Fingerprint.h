// A fast 64-bit fingerprint of bytes, the same on every machine. It tells contents apart; it is no cryptographic hash.
#pragma once

#include "base/Bytes.h"

namespace trell {

uint64_t fingerprint(ByteView bytes);

}  // namespace trell

// The system's random source.
#pragma once

#include <string>

#include "base/Bytes.h"

namespace trell {

Bytes randomBytes(size_t count);

// A random UUID in upper case, with its hyphens.
std::string newUUID();

}  // namespace trell

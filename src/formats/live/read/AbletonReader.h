// Reads Live sets (.als): gzip-compressed XML, or plain XML.
#pragma once

#include "base/Path.h"
#include "model/Project.h"

namespace trell::AbletonReader {

Project read(const Path& path);

}  // namespace trell::AbletonReader

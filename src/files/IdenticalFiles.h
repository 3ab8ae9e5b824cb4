// Files of equal bytes, so that a song's copies of one sound are stored once in what is written.
#pragma once

#include <map>

#include "base/Bytes.h"
#include "base/Path.h"

namespace trell {

class IdenticalFiles {
public:
    // The first file asked about whose bytes equal this one's; the file itself when there is none, or when it cannot
    // be read.
    Path original(const Path& file);

private:
    std::map<Path, Path> known_;
    std::map<std::pair<int64_t, Bytes>, Path> byContent_;  // size and SHA-256
};

}  // namespace trell

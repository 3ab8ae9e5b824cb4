#include "files/IdenticalFiles.h"

#include <algorithm>

#include "platform/Digest.h"
#include "platform/FileSystem.h"

namespace trell {
namespace {

Bytes contentHash(const FilePieces& file) {
    Digest digest(Digest::Algorithm::sha256);
    file.forEach([&](ByteView piece) { digest.add(piece); });
    return digest.finish();
}

}  // namespace

Path IdenticalFiles::original(const Path& file) {
    if (const auto found = known_.find(file); found != known_.end()) return found->second;
    Path first = file;
    try {
        if (isRegularFile(file)) {
            const FilePieces pieces(file);
            first = byContent_.try_emplace({pieces.size(), contentHash(pieces)}, file).first->second;
        }
    } catch (const std::exception&) {
        // Unreadable here, it stays a file of its own, and its user reports it.
    }
    known_.emplace(file, first);
    return first;
}

}  // namespace trell

#include "files/IdenticalFiles.h"

#include <algorithm>

#include "platform/Digest.h"
#include "platform/FileSystem.h"

namespace trell {
namespace {

Bytes contentHash(const MappedFile& mapped) {
    constexpr size_t piece = size_t{1} << 24;
    Digest digest(Digest::Algorithm::sha256);
    const ByteView bytes = mapped.bytes();
    for (size_t at = 0; at < bytes.size(); at += piece) {
        const ByteView part = bytes.subspan(at, std::min(piece, bytes.size() - at));
        digest.add(part);
        mapped.release(part);
    }
    return digest.finish();
}

}  // namespace

Path IdenticalFiles::original(const Path& file) {
    if (const auto found = known_.find(file); found != known_.end()) return found->second;
    Path first = file;
    try {
        if (isRegularFile(file)) {
            const MappedFile mapped(file);
            const auto size = static_cast<int64_t>(mapped.bytes().size());
            first = byContent_.try_emplace({size, contentHash(mapped)}, file).first->second;
        }
    } catch (const std::exception&) {
        // Unreadable here, it stays a file of its own, and its user reports it.
    }
    known_.emplace(file, first);
    return first;
}

}  // namespace trell

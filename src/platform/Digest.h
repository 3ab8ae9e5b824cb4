// Cryptographic hashes.
#pragma once

#include <memory>

#include "base/Bytes.h"

struct evp_md_ctx_st;

namespace trell {

// A hash of bytes that arrive in pieces.
class Digest {
public:
    enum class Algorithm { md5, sha256 };

    explicit Digest(Algorithm algorithm);

    Digest& add(ByteView bytes);
    Bytes finish();

private:
    std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st*)> context_;
};

inline Bytes md5(ByteView bytes) { return Digest(Digest::Algorithm::md5).add(bytes).finish(); }
inline Bytes sha256(ByteView bytes) { return Digest(Digest::Algorithm::sha256).add(bytes).finish(); }

}  // namespace trell

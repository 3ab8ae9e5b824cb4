/*
 * Feeds pieces of bytes into an OpenSSL hash context and gives the hash at the end, turning a
 * failed step into a ConversionError. `finish` closes the context, so no pieces can follow it.
 */
#include "platform/Digest.h"

#include <openssl/evp.h>

#include "base/ConversionError.h"

namespace trell {
namespace {

void require(bool succeeded) {
    if (!succeeded) throw ConversionError("the system cannot compute a checksum");
}

}  // namespace

Digest::Digest(Algorithm algorithm) : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
    const EVP_MD* method = algorithm == Algorithm::md5 ? EVP_md5() : EVP_sha256();
    require(context_ && EVP_DigestInit_ex(context_.get(), method, nullptr));
}

Digest& Digest::add(ByteView bytes) {
    require(EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()));
    return *this;
}

Bytes Digest::finish() {
    // Room for the longest hash OpenSSL makes, then cut to the size it reports: 16 bytes for MD5,
    // 32 for SHA-256.
    Bytes hash(EVP_MAX_MD_SIZE);
    unsigned size = 0;
    require(EVP_DigestFinal_ex(context_.get(), hash.data(), &size));
    hash.resize(size);
    return hash;
}

}  // namespace trell

/*
 * Signs and checks messages through OpenSSL, building a fresh key object from the raw bytes for
 * each call, so nothing is shared between calls. Making a key or a signature throws when a step
 * fails, while checking answers false.
 */
#include "platform/Ed25519.h"

#include <openssl/evp.h>

#include <memory>

#include "base/ConversionError.h"

namespace trell::Ed25519 {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Context = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

Key load(const PrivateKey& key) {
    return {EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), EVP_PKEY_free};
}

void require(bool succeeded) {
    if (!succeeded) throw ConversionError("the signing key cannot be used");
}

}  // namespace

Bytes publicKey(const PrivateKey& key) {
    const Key pair = load(key);
    Bytes bytes(keySize);
    size_t size = bytes.size();
    require(pair && EVP_PKEY_get_raw_public_key(pair.get(), bytes.data(), &size) == 1);
    return bytes;
}

Bytes sign(ByteView message, const PrivateKey& key) {
    const Key pair = load(key);
    const Context context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    Bytes signature(signatureSize);
    size_t size = signature.size();
    // The tests run left to right and stop at the first failure, so a null key or context never
    // reaches OpenSSL. No digest is named because Ed25519 does its own hashing, and it takes the
    // whole message in one call.
    require(pair && context && EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, pair.get()) == 1 &&
            EVP_DigestSign(context.get(), signature.data(), &size, message.data(), message.size()) == 1);
    return signature;
}

bool verify(ByteView message, ByteView signature, ByteView publicKey) {
    const Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()),
                  EVP_PKEY_free);
    const Context context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Compared with 1 because OpenSSL may also answer with a negative number for an error, which
    // would otherwise count as true.
    return key && context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
           EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

}  // namespace trell::Ed25519

// Ed25519 signatures (RFC 8032) over raw keys.
#pragma once

#include <array>

#include "base/Bytes.h"

namespace trell::Ed25519 {

inline constexpr size_t keySize = 32;
inline constexpr size_t signatureSize = 64;

// Any 32 random bytes.
using PrivateKey = std::array<uint8_t, keySize>;

Bytes publicKey(const PrivateKey& key);
Bytes sign(ByteView message, const PrivateKey& key);
// Also false when the bytes are no public key.
bool verify(ByteView message, ByteView signature, ByteView publicKey);

}  // namespace trell::Ed25519

/*
 * Makes signing keys, and turns a key with its id into a plain text backup and back. The writer
 * and the reader share the two labels, so changing one makes earlier backups unreadable.
 */
#include <fmt/core.h>

#include <algorithm>

#include "appkit/news/NewsPackage.h"
#include "base/Text.h"
#include "platform/Random.h"

namespace tavrin::NewsKeys {

using namespace trell;

namespace {

constexpr std::string_view idLabel = "key id: ";
constexpr std::string_view privateLabel = "private: ";

std::optional<PrivateKey> keyOf(const Bytes& bytes) {
    // The copy below does not check for room, so the size must be exact.
    if (bytes.size() != Ed25519::keySize) return std::nullopt;
    PrivateKey key;
    std::ranges::copy(bytes, key.begin());
    return key;
}

}  // namespace

PrivateKey generate() { return keyOf(randomBytes(Ed25519::keySize)).value(); }

std::string publicBase64(const PrivateKey& key) { return toBase64(Ed25519::publicKey(key)); }

std::string backupFile(const PrivateKey& key, const std::string& keyID) {
    return fmt::format("Tavrin news signing key. PRIVATE: keep it offline.\n{}{}\n{}{}\npublic: {}\n", idLabel, keyID,
                       privateLabel, toBase64(key), publicBase64(key));
}

std::optional<Backup> readBackupFile(std::string_view text) {
    std::string keyID;
    std::string secret;
    for (const std::string& line : split(text, '\n')) {
        // Other lines are skipped, the public key's among them. If a label comes twice, the last
        // one counts.
        if (line.starts_with(idLabel)) keyID = trimmed(line.substr(idLabel.size()), blanks);
        if (line.starts_with(privateLabel)) secret = trimmed(line.substr(privateLabel.size()), blanks);
    }
    // Failed base64 becomes empty bytes, which `keyOf` refuses by their size.
    const auto key = keyOf(fromBase64(secret).value_or(Bytes()));
    if (keyID.empty() || !key) return std::nullopt;
    return Backup{keyID, *key};
}

}  // namespace tavrin::NewsKeys

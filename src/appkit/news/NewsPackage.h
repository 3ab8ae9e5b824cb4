// The signed package that the news travels and is kept in: "TNEWS1", a line feed, the key's id, a line feed, an
// Ed25519 signature over everything else, and the document's JSON.
#pragma once

#include <map>
#include <stdexcept>

#include "appkit/news/News.h"
#include "platform/Ed25519.h"

namespace tavrin {

namespace NewsPackage {

inline constexpr std::string_view magic = "TNEWS1\n";
inline constexpr size_t maxPayload = 1 << 20;
inline constexpr size_t maxKeyID = 32;

// Public keys by their ids.
using TrustedKeys = std::map<std::string, Bytes>;

class Failure : public std::runtime_error {
public:
    static Failure unknownKey(const std::string& keyID);
    static Failure badPayload(const std::string& message);
    static Failure invalid(const std::vector<std::string>& problems);
    static Failure notAPackage();
    static Failure tooLarge();
    static Failure badSignature();

private:
    using std::runtime_error::runtime_error;
};

// The views point into the package.
struct Sections {
    std::string keyID;
    ByteView signature;
    ByteView payload;
};

bool validKeyID(std::string_view keyID);
Sections split(ByteView package);

// Verifies, then reads, then checks the rules. Throws a Failure.
News open(ByteView package, const TrustedKeys& trusted, const News::Rules& rules);

// For whoever publishes news. The app never signs.
Bytes payload(const News& news);
Bytes sign(const News& news, const std::string& keyID, const trell::Ed25519::PrivateKey& key, const News::Rules& rules);

}  // namespace NewsPackage

// The publisher's signing keys.
namespace NewsKeys {

using trell::Ed25519::PrivateKey;

struct Backup {
    std::string keyID;
    PrivateKey key;
};

PrivateKey generate();
// As an app description lists it.
std::string publicBase64(const PrivateKey& key);

std::string backupFile(const PrivateKey& key, const std::string& keyID);
std::optional<Backup> readBackupFile(std::string_view text);

}  // namespace NewsKeys

}  // namespace tavrin

/*
 * Builds and opens signed news packages. `assemble` fixes the byte order that `split` takes apart,
 * and both signing and verifying call it with an empty signature to get the signed bytes. `open`
 * goes from `split` to key lookup, signature, JSON and rules, and the first step that fails throws
 * a Failure. `sign` applies the id, size and rule checks too, so a publisher meets them first.
 */
#include "appkit/news/NewsPackage.h"

#include <fmt/core.h>

#include "appkit/JsonCoding.h"
#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "base/Collections.h"
#include "base/Text.h"

namespace tavrin::NewsPackage {

using namespace trell;

namespace {

// Without a signature this is the message that gets signed.
Bytes assemble(const Sections& sections) {
    ByteWriter package;
    package.putText(magic)
        .putText(sections.keyID)
        .putText("\n")
        .putBytes(sections.signature)
        .putBytes(sections.payload);
    return package.take();
}

News parse(ByteView payload) {
    const auto json = Json::parse(asText(payload));
    if (!json) throw Failure::badPayload("it is not JSON");
    try {
        return fromJson<News>(*json);
    } catch (const JsonMismatch& mismatch) {
        throw Failure::badPayload(mismatch.what());
    }
}

void checkRules(const News& news, const News::Rules& rules) {
    if (const auto problems = news.problems(rules); !problems.empty()) throw Failure::invalid(problems);
}

}  // namespace

Failure Failure::unknownKey(const std::string& keyID) { return Failure("signed with an unknown key '" + keyID + "'"); }
Failure Failure::badPayload(const std::string& message) {
    return Failure("the news inside cannot be read: " + message);
}
Failure Failure::invalid(const std::vector<std::string>& problems) {
    return Failure("the news breaks the rules: " + join(problems, "; "));
}
Failure Failure::notAPackage() { return Failure("not a Tavrin news package"); }
// `maxPayload`, 1 << 20 or 1,048,576 bytes, limits the payload alone. This text has to follow it.
Failure Failure::tooLarge() { return Failure("the package is larger than 1 MiB"); }
Failure Failure::badSignature() {
    return Failure("the signature does not match: the package was changed or signed with another key");
}

// A line feed must not be allowed here, since it ends the id in the package.
bool validKeyID(std::string_view keyID) { return isIdentifier(keyID, maxKeyID, "-_."); }

Sections split(ByteView package) {
    ByteReader reader(package);
    // The id and its line feed take at most 33 bytes. With no line feed among them, the id is
    // either too long or runs to the end of the package, and the test below refuses both.
    const std::string_view line = asText(reader.bytesUpTo(magic.size(), maxKeyID + 1));
    const std::string keyID(line.substr(0, line.find('\n')));
    // With the id "k1" the signature starts at 7 + 2 + 1 = 10 and the payload at 10 + 64 = 74.
    const int64_t signatureOffset = std::ssize(magic) + std::ssize(keyID) + 1;
    if (!reader.matches(0, magic) || !validKeyID(keyID) || !reader.has(signatureOffset, Ed25519::signatureSize)) {
        throw Failure::notAPackage();
    }
    reader.seek(signatureOffset);
    // The braces make the two `take` calls run from left to right, so the signature is read before
    // the rest.
    const Sections sections{keyID, reader.take(Ed25519::signatureSize), reader.take(reader.remaining())};
    if (sections.payload.size() > maxPayload) throw Failure::tooLarge();
    return sections;
}

News open(ByteView package, const TrustedKeys& trusted, const News::Rules& rules) {
    const Sections sections = split(package);
    const Bytes* key = findValue(trusted, sections.keyID);
    if (!key) throw Failure::unknownKey(sections.keyID);
    // Verified before `parse` sees the payload. The id is signed too, so changing it breaks the
    // signature.
    if (!Ed25519::verify(assemble({sections.keyID, {}, sections.payload}), sections.signature, *key)) {
        throw Failure::badSignature();
    }
    News news = parse(sections.payload);
    checkRules(news, rules);
    return news;
}

Bytes payload(const News& news) { return toBytes(toJson(news).serialise()); }

Bytes sign(const News& news, const std::string& keyID, const Ed25519::PrivateKey& key, const News::Rules& rules) {
    if (!validKeyID(keyID)) throw Failure::badPayload(fmt::format("key id '{}' (1–32 letters, digits, - _ .)", keyID));
    checkRules(news, rules);
    const Bytes json = payload(news);
    if (json.size() > maxPayload) throw Failure::tooLarge();
    // The same `json` bytes are signed and packed. The signature is a temporary that Sections only
    // points to; it lives until `assemble` returns, so do not keep these Sections in a variable.
    return assemble({keyID, Ed25519::sign(assemble({keyID, {}, json}), key), json});
}

}  // namespace tavrin::NewsPackage

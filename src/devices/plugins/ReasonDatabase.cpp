// Reason's plug-in database. A class is a record of two chunks, one for its bundle and one for itself, each with a
// big-endian size.

#include "base/ByteReader.h"
#include "base/SharedCache.h"
#include "base/Text.h"
#include "devices/plugins/ClassIDs.h"
#include "devices/plugins/HostCaches.h"
#include "devices/plugins/HostFiles.h"
#include "devices/plugins/NameKeys.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"

namespace trell::VST3Twins {
namespace {

constexpr std::string_view recordMark = "PLCHPLCK";
constexpr std::string_view classMark = "PLPR";
constexpr int64_t sizeBytes = 4;
// Both offsets count from the start of their chunk's content to the size that precedes its first
// text.
constexpr int64_t bundleTextsOffset = 5;
constexpr int64_t classTextsOffset = 6;

// The bytes that follow a size, if they are all there.
std::optional<ByteReader> sizedAt(const ByteReader& bytes, int64_t at) {
    const auto size = bytes.tryAt<uint32_t>(at);
    // The size comes from the file, so it is checked against the bytes that are left before
    // anything is cut out.
    if (!size || !bytes.has(at + sizeBytes, *size)) return std::nullopt;
    return bytes.slice(at + sizeBytes, *size);
}

std::string textOf(const ByteReader& bytes) { return repairUTF8(asText(bytes.bytes())); }

// The identifier is known by its length, 32, which as a byte is a space.
std::optional<std::string> classIDIn(const ByteReader& chunk) {
    // A space inside a text matches as well, so the search goes on until 32 upper-case digits of
    // an identifier follow one.
    for (auto at = chunk.find(" "); at && chunk.has(*at + 1, classIDDigits); at = chunk.find(" ", *at + 1)) {
        const std::string_view digits = chunk.textAt(*at + 1, classIDDigits);
        if (isClassID(digits) && digits == upperASCII(digits)) return std::string(digits);
    }
    return std::nullopt;
}

std::optional<ReasonClass> recordAt(const ByteReader& file, int64_t at) {
    const int64_t bundleAt = at + std::ssize(recordMark);
    const auto bundleChunk = sizedAt(file, bundleAt);
    if (!bundleChunk) return std::nullopt;
    // The class chunk starts at an even distance from the bundle chunk, hence the padding byte
    // after an odd size. For a record at 100 with a bundle chunk of 51 bytes, the size is at 108,
    // the content at 112, the class mark at 164 and the class size at 168.
    const int64_t classAt = bundleAt + sizeBytes + bundleChunk->size() + bundleChunk->size() % 2;
    const auto classChunk = sizedAt(file, classAt + std::ssize(classMark));
    if (!classChunk || !file.matches(classAt, classMark)) return std::nullopt;

    const auto bundle = sizedAt(*bundleChunk, bundleTextsOffset);
    const auto name = sizedAt(*classChunk, classTextsOffset);
    // The vendor follows the name directly, without padding: after a name of 5 bytes its size is
    // at 15.
    const auto vendor = name ? sizedAt(*classChunk, classTextsOffset + sizeBytes + name->size()) : std::nullopt;
    // A vendor is read only if there is a name, so this check covers `name` as well.
    if (!bundle || !vendor || !isVST3Path(textOf(*bundle))) return std::nullopt;
    const auto cid = classIDIn(*classChunk);
    if (!cid) return std::nullopt;
    return ReasonClass{{*cid, textOf(*name), textOf(*vendor)}, textOf(*bundle)};
}

ReasonClasses readDatabase(const Path& path) {
    // A file that cannot be mapped gives an empty database, not an error.
    const auto mapped = tryMapFile(path);
    if (!mapped) return {};
    const ByteReader file(mapped->bytes(), std::endian::big);
    ReasonClasses classes;
    // The search resumes right after the mark and not after the record, so a damaged size cannot
    // hide the records that follow.
    for (auto at = file.find(recordMark); at; at = file.find(recordMark, *at + std::ssize(recordMark))) {
        if (const auto found = recordAt(file, *at)) classes.emplace(reasonKey(found->name, found->vendor), *found);
    }
    return classes;
}

Path newestDatabase() {
    // Only names that end in "-arm64.dat" count. Other text may stand between the number and that
    // ending.
    static const Regex form(R"(^__PluginDatabase_v([0-9]*).*-arm64\.dat\z)");
    return highestNumbered(homeFolder() / "Library/Application Support/Propellerhead Software/Reason/Caches", form);
}

}  // namespace

std::string reasonKey(std::string_view name, std::string_view vendor) {
    // Neither key can contain the bar, so name and maker cannot run together: "ab|c" and "a|bc"
    // stay different. Entries and lookups must both be keyed through here.
    return normName(name) + '|' + normVendor(vendor);
}

const ReasonClasses& reasonDB() {
    static SharedCache<Path, ReasonClasses> reasonCache;
    // As the cache key is the path, a database named by the variable has an entry of its own.
    const Path database = hostFile("TRELL_REASON_PLUGINDB", newestDatabase);
    return reasonCache.get(database, [&] { return readDatabase(database); });
}

}  // namespace trell::VST3Twins

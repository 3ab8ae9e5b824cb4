// Bitwig Studio's VST3 metadata cache. Only its tagged text fields are understood; all between them is passed over.

#include <utility>

#include "base/ByteReader.h"
#include "base/Collections.h"
#include "base/SharedCache.h"
#include "base/Text.h"
#include "devices/plugins/ClassIDs.h"
#include "devices/plugins/HostCaches.h"
#include "devices/plugins/HostFiles.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"

namespace trell::VST3Twins {
namespace {

// Unscoped, so that a raw byte from the file can be compared with the tags without a cast.
enum Tag : uint8_t { classID = 0xE2, category = 0xE3, className = 0xE4, maker = 0xE6, bundlePath = 0xEC };
constexpr Tag tags[] = {classID, category, className, maker, bundlePath};

namespace TextField {
// A field is these three bytes, a tag byte, a type byte, a four-byte length and then the text. A
// five-byte text thus takes 9 + 5 = 14 bytes. The view needs its explicit length because the
// literal starts with a zero byte.
constexpr std::string_view lead{"\0\0\3", 3};
constexpr Field<uint8_t> tag{3};
constexpr Field<uint8_t> type{4};
constexpr Field<uint32_t> length{5};
constexpr int64_t headSize = 9;
constexpr uint8_t textType = 8;
constexpr int64_t mostBytes = 4096;
}  // namespace TextField

struct TaggedText {
    Tag tag;
    std::string text;
};

std::optional<TaggedText> textFieldAt(const ByteReader& file, int64_t at) {
    // The whole head must lie inside the file before its tag, type and length are read.
    if (!file.has(at, TextField::headSize) || !file.matches(at, TextField::lead)) return std::nullopt;
    const uint8_t tag = file.at(TextField::tag + at);
    const int64_t length = file.at(TextField::length + at);
    if (!contains(tags, tag) || file.at(TextField::type + at) != TextField::textType) return std::nullopt;
    // The scan tries every offset that is not inside a field, so chance bytes can look like a
    // head. The limit, the bounds test and the UTF-8 test below weed out such finds.
    if (length > TextField::mostBytes || !file.has(at + TextField::headSize, length)) return std::nullopt;
    const std::string_view text = file.textAt(at + TextField::headSize, length);
    if (!isValidUTF8(text)) return std::nullopt;
    return TaggedText{static_cast<Tag>(tag), std::string(text)};
}

// Puts classes together from fields in file order. A path opens a bundle, a category starts a
// class, name and maker fill it in, and the class ID completes it. Text that arrives in another
// order is lost or lands in the next class.
class CacheBuilder {
public:
    void add(const TaggedText& field) {
        switch (field.tag) {
            case bundlePath:
                // Creates the entry even if no class follows, and a path that occurs again adds to
                // the same list. The pointer is set anew at each path, so it is not used after a
                // later insertion.
                bundle_ = &cache_[withoutTrailingSlashes(field.text)];
                pending_ = {};
                break;
            // Replaces the whole pending class, so a name or maker left from an unfinished one
            // does not carry over.
            case category: pending_ = {{}, field.text}; break;
            case className: pending_.name = field.text; break;
            case maker: pending_.vendor = field.text; break;
            case classID: completeClass(field.text); break;
        }
    }

    // A file that names no class at all is not understood, and must not rule any bundle out.
    BitwigCache finish() { return hasClass_ ? std::move(cache_) : BitwigCache(); }

private:
    void completeClass(const std::string& cid) {
        // An ID before the first path, or one that is malformed, completes nothing and leaves the
        // pending class as it was.
        if (!bundle_ || !isClassID(cid)) return;
        pending_.cid = upperASCII(cid);
        // Leaves an empty class behind, so the next one cannot inherit this one's texts.
        bundle_->push_back(std::exchange(pending_, {}));
        hasClass_ = true;
    }

    BitwigCache cache_;
    std::vector<BitwigClass>* bundle_ = nullptr;
    BitwigClass pending_;
    bool hasClass_ = false;
};

BitwigCache readCache(const Path& path) {
    const auto mapped = tryMapFile(path);
    if (!mapped) return {};
    const ByteReader file(mapped->bytes(), std::endian::big);
    CacheBuilder builder;
    for (int64_t at = 0; at < file.size();) {
        const auto field = textFieldAt(file, at);
        if (field) builder.add(*field);
        // A recognised field is skipped whole, so its text is not searched for further fields.
        // Elsewhere the scan moves on by one byte, as fields may start at any offset.
        at += field ? TextField::headSize + std::ssize(field->text) : 1;
    }
    return builder.finish();
}

// One for Apple silicon first, then the newest.
Path bestCacheFile() {
    std::vector<Path> files = listFolder(homeFolder() / "Library/Caches/Bitwig");
    std::erase_if(
        files, [](const Path& file) { return !fileName(file).starts_with("vst3-metadata-") || !isRegularFile(file); });
    sortBy(files, [](const Path& file) {
        // False sorts before true, so names with "arm64" come first. The negated time puts newer
        // files ahead, and an unreadable time counts as 0.
        return std::pair(!containsText(fileName(file), "arm64"), -modificationTime(file).value_or(0));
    });
    return files.empty() ? Path() : files.front();
}

}  // namespace

const BitwigCache& bitwigCache() {
    static SharedCache<Path, BitwigCache> bwCache;
    // The file is chosen again on each call, while its parsed contents are looked up under its
    // path.
    const Path file = hostFile("TRELL_BITWIG_CACHE", bestCacheFile);
    return bwCache.get(file, [&] { return readCache(file); });
}

}  // namespace trell::VST3Twins

#include "files/ZipWriter.h"

#include <limits>

#include "base/ConversionError.h"
#include "base/Limits.h"
#include "base/Numbers.h"
#include "files/ZipLayout.h"
#include "platform/Deflate.h"
#include "platform/FileSystem.h"

namespace trell {

using namespace Zip;

namespace {

constexpr uint16_t version20 = 20;
constexpr uint16_t madeOnUnixVersion30 = 0x031E;
constexpr uint16_t namesAreUTF8 = 0x0800;
constexpr uint16_t firstOfJanuary1980 = 0x0021;
constexpr uint32_t regularFileMode644 = 0x81A40000;

// All ones would announce a zip64 record.
uint32_t sizeField(int64_t bytes) {
    checkLimit(bytes, std::numeric_limits<uint32_t>::max() - 1, "bytes for a zip archive");
    return static_cast<uint32_t>(bytes);
}

OutputFile createArchive(const Path& path) {
    try {
        return OutputFile(path);
    } catch (const std::system_error& error) {
        throw ConversionError(error.what(), "Archive-138");  // "cannot create" the path, and why
    }
}

ByteWriter blankRecord(std::string_view signature, int64_t size) {
    ByteWriter record;
    record.putPadded(signature, size);
    return record;
}

}  // namespace

ZipWriter::ZipWriter(const Path& path) : file_(createArchive(path)) {}

namespace {

// What the local header and the directory record of an entry share.
Bytes entryFacts(std::string_view name, Method method, uint32_t crc, int64_t storedSize, int64_t size) {
    ByteWriter facts;
    facts.putZeros(Facts::size)
        .set(Facts::versionNeeded, version20)
        .set(Facts::flags, namesAreUTF8)
        .set(Facts::method, method)
        .set(Facts::date, firstOfJanuary1980)
        .set(Facts::crc, crc)
        .set(Facts::compressedSize, sizeField(storedSize))
        .set(Facts::uncompressedSize, sizeField(size))
        .set(Facts::nameLength, narrow<uint16_t>(name.size(), "the length of a name in a zip archive"));
    return facts.bytes();
}

Bytes localHeader(std::string_view name, ByteView facts) {
    return ByteWriter().putText(LocalHeader::signature).putBytes(facts).putText(name).bytes();
}

}  // namespace

void ZipWriter::addDirectoryRecord(std::string_view name, ByteView facts, int64_t offset) {
    ByteWriter record = blankRecord(DirectoryRecord::signature, DirectoryRecord::facts);
    record.putBytes(facts)
        .putZeros(DirectoryRecord::size - record.size())
        .set(DirectoryRecord::versionMadeBy, madeOnUnixVersion30)
        .set(DirectoryRecord::externalAttributes, regularFileMode644)
        .set(DirectoryRecord::localHeaderOffset, sizeField(offset))
        .putText(name);
    central_.putBytes(record.bytes());
    ++count_;
}

void ZipWriter::add(std::string_view name, ByteView data, bool compress) {
    checkLimit(count_ + 1, std::numeric_limits<uint16_t>::max(), "files for a zip archive");
    const Bytes packed = compress ? Deflate::encode(data) : Bytes();
    const Method method = compress && packed.size() < data.size() ? deflated : stored;
    const ByteView body = method == deflated ? ByteView(packed) : data;
    sizeField(file_.size() + LocalHeader::size + std::ssize(name) + std::ssize(body));

    const Bytes facts = entryFacts(name, method, CRC32::checksum(data), std::ssize(body), std::ssize(data));
    const int64_t offset = file_.size();
    file_.write(localHeader(name, facts));
    file_.write(body);
    addDirectoryRecord(name, facts, offset);
}

void ZipWriter::addFile(std::string_view name, const Path& file, bool compress) {
    const MappedFile content(file);
    if (compress) {
        add(name, content.bytes(), true);
        return;
    }
    // Stored as it is, a piece at a time, so that a long file never stays in memory as a whole. The header is
    // written again once the checksum is known.
    checkLimit(count_ + 1, std::numeric_limits<uint16_t>::max(), "files for a zip archive");
    const ByteView data = content.bytes();
    const int64_t size = std::ssize(data);
    sizeField(file_.size() + LocalHeader::size + std::ssize(name) + size);
    const int64_t offset = file_.size();
    file_.write(localHeader(name, entryFacts(name, stored, 0, size, size)));
    constexpr size_t piece = size_t{8} << 20;
    uint32_t crc = 0;
    for (size_t at = 0; at < data.size(); at += piece) {
        const ByteView part = data.subspan(at, std::min(piece, data.size() - at));
        crc = CRC32::checksum(part, crc);
        file_.write(part);
        content.release(part);
    }
    const Bytes facts = entryFacts(name, stored, crc, size, size);
    file_.writeAt(offset, localHeader(name, facts));
    addDirectoryRecord(name, facts, offset);
}

void ZipWriter::finish() {
    ByteWriter end = blankRecord(EndRecord::signature, EndRecord::size);
    end.set(EndRecord::entriesOnThisDisk, static_cast<uint16_t>(count_))
        .set(EndRecord::entries, static_cast<uint16_t>(count_))
        .set(EndRecord::directorySize, sizeField(central_.size()))
        .set(EndRecord::directoryOffset, sizeField(file_.size()));
    file_.write(central_.bytes());
    file_.write(end.bytes());
    file_.close();
}

}  // namespace trell

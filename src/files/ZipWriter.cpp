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
    } catch (const std::system_error&) {
        throw ConversionError("cannot create " + path.string(), "Archive-138");
    }
}

ByteWriter blankRecord(std::string_view signature, int64_t size) {
    ByteWriter record;
    record.putPadded(signature, size);
    return record;
}

}  // namespace

ZipWriter::ZipWriter(const Path& path) : file_(createArchive(path)) {}

void ZipWriter::add(std::string_view name, ByteView data, bool compress) {
    checkLimit(count_ + 1, std::numeric_limits<uint16_t>::max(), "files for a zip archive");
    const uint32_t uncompressedSize = sizeField(std::ssize(data));
    const Bytes packed = compress ? Deflate::encode(data) : Bytes();
    const Method method = compress && packed.size() < data.size() ? deflated : stored;
    const ByteView body = method == deflated ? ByteView(packed) : data;
    sizeField(file_.size() + LocalHeader::size + std::ssize(name) + std::ssize(body));

    ByteWriter facts;
    facts.putZeros(Facts::size)
        .set(Facts::versionNeeded, version20)
        .set(Facts::flags, namesAreUTF8)
        .set(Facts::method, method)
        .set(Facts::date, firstOfJanuary1980)
        .set(Facts::crc, CRC32::checksum(data))
        .set(Facts::compressedSize, sizeField(std::ssize(body)))
        .set(Facts::uncompressedSize, uncompressedSize)
        .set(Facts::nameLength, narrow<uint16_t>(name.size(), "the length of a name in a zip archive"));

    ByteWriter record = blankRecord(DirectoryRecord::signature, DirectoryRecord::facts);
    record.putBytes(facts.bytes())
        .putZeros(DirectoryRecord::size - record.size())
        .set(DirectoryRecord::versionMadeBy, madeOnUnixVersion30)
        .set(DirectoryRecord::externalAttributes, regularFileMode644)
        .set(DirectoryRecord::localHeaderOffset, sizeField(file_.size()))
        .putText(name);

    file_.write(ByteWriter().putText(LocalHeader::signature).putBytes(facts.bytes()).putText(name).bytes());
    file_.write(body);
    central_.putBytes(record.bytes());
    ++count_;
}

void ZipWriter::addFile(std::string_view name, const Path& file, bool compress) {
    const MappedFile content(file);
    add(name, content.bytes(), compress);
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

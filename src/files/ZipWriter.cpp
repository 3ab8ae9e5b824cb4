#include "files/ZipWriter.h"

#include "base/ConversionError.h"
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

// A size or offset from 0xFFFFFFFF up is all ones in its 32-bit field, and its value is in the zip64 block.
bool fits(int64_t value) { return value < inZip64; }
uint32_t field32(int64_t value) { return fits(value) ? static_cast<uint32_t>(value) : inZip64; }

// The extra field: the zip64 block of the values that pass their 32-bit fields, in the order given, or nothing.
Bytes zip64Block(std::initializer_list<std::pair<bool, int64_t>> values) {
    ByteWriter block;
    for (const auto& [wide, value] : values) {
        if (wide) block.put<uint64_t>(static_cast<uint64_t>(value));
    }
    if (block.size() == 0) return {};
    return ByteWriter()
        .put<uint16_t>(ExtraBlock::zip64Tag)
        .put<uint16_t>(static_cast<uint16_t>(block.size()))
        .putBytes(block.bytes())
        .bytes();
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

// The local header holds both sizes in its zip64 block, or neither, so the directory record does the same.
bool hasWideSizes(const ZipWriter::Stored& stored) { return !fits(stored.storedSize) || !fits(stored.size); }

// What the local header and the directory record of an entry share, with the given extra field's length.
Bytes entryFacts(std::string_view name, const ZipWriter::Stored& stored, int64_t extraLength) {
    const bool wide = hasWideSizes(stored);
    ByteWriter facts;
    facts.putZeros(Facts::size)
        .set(Facts::versionNeeded, wide ? zip64Version : version20)
        .set(Facts::flags, namesAreUTF8)
        .set(Facts::method, stored.method)
        .set(Facts::date, firstOfJanuary1980)
        .set(Facts::crc, stored.crc)
        .set(Facts::compressedSize, wide ? inZip64 : field32(stored.storedSize))
        .set(Facts::uncompressedSize, wide ? inZip64 : field32(stored.size))
        .set(Facts::nameLength, narrow<uint16_t>(name.size(), "the length of a name in a zip archive"))
        .set(Facts::extraLength, static_cast<uint16_t>(extraLength));
    return facts.bytes();
}

Bytes localHeader(std::string_view name, const ZipWriter::Stored& stored) {
    const bool wide = hasWideSizes(stored);
    const Bytes extra = zip64Block({{wide, stored.size}, {wide, stored.storedSize}});
    return ByteWriter()
        .putText(LocalHeader::signature)
        .putBytes(entryFacts(name, stored, std::ssize(extra)))
        .putText(name)
        .putBytes(extra)
        .bytes();
}

}  // namespace

void ZipWriter::addDirectoryRecord(std::string_view name, const Stored& stored, int64_t offset) {
    const bool wide = hasWideSizes(stored);
    const Bytes extra = zip64Block({{wide, stored.size}, {wide, stored.storedSize}, {!fits(offset), offset}});
    ByteWriter record = blankRecord(DirectoryRecord::signature, DirectoryRecord::facts);
    record.putBytes(entryFacts(name, stored, std::ssize(extra)))
        .putZeros(DirectoryRecord::size - record.size())
        .set(DirectoryRecord::versionMadeBy, madeOnUnixVersion30)
        .set(DirectoryRecord::externalAttributes, regularFileMode644)
        .set(DirectoryRecord::localHeaderOffset, field32(offset))
        .putText(name)
        .putBytes(extra);
    central_.putBytes(record.bytes());
    ++count_;
}

void ZipWriter::add(std::string_view name, ByteView data, bool compress) {
    if (compress) {
        const Deflated packed = deflate(data);
        if (packed.stream.size() < data.size()) return add(name, packed);
    }
    addEntry(name, {stored, CRC32::checksum(data), std::ssize(data), std::ssize(data)}, data);
}

void ZipWriter::add(std::string_view name, const Deflated& data) {
    addEntry(name, {deflated, data.checksum, std::ssize(data.stream), data.size}, data.stream);
}

void ZipWriter::addEntry(std::string_view name, const Stored& stored, ByteView body) {
    const int64_t offset = file_.size();
    file_.write(localHeader(name, stored));
    file_.write(body);
    addDirectoryRecord(name, stored, offset);
}

void ZipWriter::addFile(std::string_view name, const Path& file, bool compress) {
    if (compress) {
        add(name, readFile(file), true);
        return;
    }
    // Stored as it is, a piece at a time, so that a long file never has to fit in memory or in the address space. The
    // header is written again once the checksum is known.
    const FilePieces content(file);
    Stored entry{stored, 0, content.size(), content.size()};
    const int64_t offset = file_.size();
    file_.write(localHeader(name, entry));
    int64_t read = 0;
    content.forEach([&](ByteView piece) {
        entry.crc = CRC32::checksum(piece, entry.crc);
        file_.write(piece);
        read += std::ssize(piece);
    });
    if (read != entry.size) throw ConversionError("the file " + file.string() + " was cut short while it was read");
    file_.writeAt(offset, localHeader(name, entry));
    addDirectoryRecord(name, entry, offset);
}

// Past 65534 entries or 4 GiB the directory is found through a zip64 end record and its locator.
void ZipWriter::finish() {
    const int64_t directoryOffset = file_.size();
    const int64_t directorySize = central_.size();
    const bool manyEntries = count_ >= countInZip64;
    file_.write(central_.bytes());
    if (manyEntries || !fits(directorySize) || !fits(directoryOffset)) {
        const int64_t recordOffset = file_.size();
        ByteWriter record = blankRecord(Zip64EndRecord::signature, Zip64EndRecord::size);
        record.set(Zip64EndRecord::recordSize, uint64_t{Zip64EndRecord::size - 12})
            .set(Zip64EndRecord::versionMadeBy, madeOnUnixVersion30)
            .set(Zip64EndRecord::versionNeeded, zip64Version)
            .set(Zip64EndRecord::entriesOnThisDisk, static_cast<uint64_t>(count_))
            .set(Zip64EndRecord::entries, static_cast<uint64_t>(count_))
            .set(Zip64EndRecord::directorySize, static_cast<uint64_t>(directorySize))
            .set(Zip64EndRecord::directoryOffset, static_cast<uint64_t>(directoryOffset));
        ByteWriter locator = blankRecord(Zip64Locator::signature, Zip64Locator::size);
        locator.set(Zip64Locator::endRecordOffset, static_cast<uint64_t>(recordOffset)).set(Zip64Locator::disks, 1u);
        file_.write(record.bytes());
        file_.write(locator.bytes());
    }
    const uint16_t entries = manyEntries ? countInZip64 : static_cast<uint16_t>(count_);
    ByteWriter end = blankRecord(EndRecord::signature, EndRecord::size);
    end.set(EndRecord::entriesOnThisDisk, entries)
        .set(EndRecord::entries, entries)
        .set(EndRecord::directorySize, field32(directorySize))
        .set(EndRecord::directoryOffset, field32(directoryOffset));
    file_.write(end.bytes());
    file_.close();
}

}  // namespace trell

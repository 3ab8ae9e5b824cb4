#include "files/ZipReader.h"

#include <fmt/core.h>

#include <algorithm>

#include "base/ByteReader.h"
#include "base/Collections.h"
#include "base/ConversionError.h"
#include "base/Limits.h"
#include "base/Text.h"
#include "files/ZipLayout.h"
#include "platform/Deflate.h"
#include "platform/Output.h"

namespace trell {

using namespace Zip;

namespace {

ByteReader findEndRecord(const ByteReader& file) {
    constexpr int64_t searchedBytes = 66000;  // the record and the longest comment behind it
    if (file.size() < EndRecord::size) throw ConversionError("not a zip file", "Archive-93");
    for (int64_t at = file.size() - EndRecord::size; at >= std::max<int64_t>(0, file.size() - searchedBytes); --at) {
        if (file.matches(at, EndRecord::signature)) return file.slice(at, EndRecord::size);
    }
    throw ConversionError("zip end record not found", "Archive-97");
}

ByteView storedBytes(const ByteReader& file, const ZipReader::Entry& entry) {
    if (!file.has(entry.offset, LocalHeader::size)) {
        throw ConversionError("bad zip entry: " + entry.name, "Archive-118");
    }
    const ByteReader facts = file.slice(entry.offset + LocalHeader::facts, Facts::size);
    const int64_t start = entry.offset + LocalHeader::size + facts.at(Facts::nameLength) + facts.at(Facts::extraLength);
    if (!file.has(start, entry.csize)) throw ConversionError("bad zip entry: " + entry.name, "Archive-121");
    return file.bytesAt(start, entry.csize);
}

}  // namespace

ZipReader::ZipReader(const Path& path) : data_(path) {
    const ByteReader end = findEndRecord(ByteReader(data_.bytes()));
    int64_t offset = end.at(EndRecord::directoryOffset);
    for (int left = end.at(EndRecord::entries); left > 0; --left) offset = readDirectoryRecord(offset);
}

// Returns the offset of the next record.
int64_t ZipReader::readDirectoryRecord(int64_t offset) {
    const ByteReader file(data_.bytes());
    if (!file.has(offset, DirectoryRecord::size) || !file.matches(offset, DirectoryRecord::signature)) {
        throw ConversionError("bad zip directory", "Archive-102");
    }
    const ByteReader record = file.slice(offset, DirectoryRecord::size);
    const ByteReader facts = record.slice(DirectoryRecord::facts, Facts::size);
    const int64_t nameOffset = offset + DirectoryRecord::size;
    const int64_t nameLength = facts.at(Facts::nameLength);
    if (!file.has(nameOffset, nameLength)) throw ConversionError("bad zip directory", "Archive-109");

    const Entry entry{.name = repairUTF8(file.textAt(nameOffset, nameLength)),
                      .method = facts.at(Facts::method),
                      .csize = facts.at(Facts::compressedSize),
                      .usize = facts.at(Facts::uncompressedSize),
                      .offset = record.at(DirectoryRecord::localHeaderOffset)};
    if (entries_.insert_or_assign(entry.name, entry).second) names_.push_back(entry.name);
    return nameOffset + nameLength + facts.at(Facts::extraLength) + record.at(DirectoryRecord::commentLength);
}

DecodedBytes ZipReader::read(std::string_view name, int64_t mostBytes) const {
    const Entry* entry = findValue(entries_, name);
    if (!entry) throw ConversionError(fmt::format("missing in archive: {}", name), "Archive-117");
    const ByteView bytes = storedBytes(ByteReader(data_.bytes()), *entry);
    if (entry->method == deflated) return Deflate::decode(bytes, mostBytes, entry->usize);
    if (entry->method != stored) {
        throw ConversionError(fmt::format("unsupported zip compression {} for {}", entry->method, name), "Archive-126");
    }
    checkLimit(bytes.size(), mostBytes, "bytes in " + entry->name);
    return DecodedBytes(bytes.begin(), bytes.end());
}

void ZipReader::extract(std::string_view name, const Path& file, int64_t mostBytes) const {
    const Entry* entry = findValue(entries_, name);
    if (!entry || entry->method != stored) {
        writeNewFile(file, read(name, mostBytes));
        return;
    }
    const ByteView bytes = storedBytes(ByteReader(data_.bytes()), *entry);
    checkLimit(bytes.size(), mostBytes, "bytes in " + entry->name);
    OutputFile output(file);
    constexpr size_t piece = size_t{8} << 20;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        const ByteView part = bytes.subspan(at, std::min(piece, bytes.size() - at));
        output.write(part);
        data_.release(part);
    }
    output.close();
}

}  // namespace trell

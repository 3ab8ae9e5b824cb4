/*
 * Opens a mapped zip archive by its directory and hands out entries by name. The constructor goes
 * from the end record to the directory, reads its records in a chain, each giving the offset of
 * the next, and then notes which entries overlap. read, stored and extract look a name up through
 * entry, which refuses overlapping ones, and then locate the bytes by the local header. Sizes for
 * unpacking are counted from the bytes, not taken from the directory.
 */
#include "files/ZipReader.h"

#include <fmt/core.h>

#include <algorithm>
#include <limits>
#include <tuple>

#include "base/ByteReader.h"
#include "base/Collections.h"
#include "base/ConversionError.h"
#include "base/Limits.h"
#include "base/MediaBudget.h"
#include "base/Text.h"
#include "files/DeflateBlocks.h"
#include "files/ZipLayout.h"
#include "platform/Deflate.h"
#include "platform/Output.h"

namespace trell {

using namespace Zip;

namespace {

int64_t findEndRecord(const ByteReader& file) {
    constexpr int64_t searchedBytes = 66000;  // the record and the longest comment behind it
    if (file.size() < EndRecord::size) throw ConversionError("not a zip file", "Archive-93");
    // Goes backwards, so the signature nearest the end wins. A file of 100 bytes is searched from
    // 78 down to 0, one of 100000 bytes from 99978 down to 34000.
    for (int64_t at = file.size() - EndRecord::size; at >= std::max<int64_t>(0, file.size() - searchedBytes); --at) {
        if (file.matches(at, EndRecord::signature)) return at;
    }
    throw ConversionError("zip end record not found", "Archive-97");
}

// A 64-bit size, offset or count that no file of ours can reach is damage.
int64_t wide(uint64_t value) {
    // A larger value would turn negative in the cast and spoil the offset sums made from it.
    if (value > uint64_t{std::numeric_limits<int64_t>::max()})
        throw ConversionError("bad zip directory", "Archive-102");
    return static_cast<int64_t>(value);
}

struct Directory {
    int64_t entries;
    int64_t offset;
};

// From the end record, or from the zip64 end record that a locator right before it points to.
Directory findDirectory(const ByteReader& file) {
    const int64_t endAt = findEndRecord(file);
    const ByteReader end = file.slice(endAt, EndRecord::size);
    // An empty archive may be an end record alone, at 0, which makes this -20; hence the test of
    // the sign before the signature is looked for.
    const int64_t locatorAt = endAt - Zip64Locator::size;
    if (locatorAt < 0 || !file.matches(locatorAt, Zip64Locator::signature)) {
        return {end.at(EndRecord::entries), end.at(EndRecord::directoryOffset)};
    }
    // Once the locator is there, both the count and the offset come from the zip64 record, even
    // where the end record's own fields are not all ones.
    const int64_t recordAt = wide(file.slice(locatorAt, Zip64Locator::size).at(Zip64Locator::endRecordOffset));
    if (!file.has(recordAt, Zip64EndRecord::size) || !file.matches(recordAt, Zip64EndRecord::signature)) {
        throw ConversionError("bad zip directory", "Archive-102");
    }
    const ByteReader record = file.slice(recordAt, Zip64EndRecord::size);
    return {wide(record.at(Zip64EndRecord::entries)), wide(record.at(Zip64EndRecord::directoryOffset))};
}

// The values of a directory record's 32-bit fields that are all ones, from the zip64 block of its extra field.
void readZip64Block(ByteReader extra, ZipReader::Entry& entry) {
    // Each round moves on by at least the 4 bytes of a block's head, so the loop ends even on
    // blocks of length 0. A block that claims more than is left stops the search without an error,
    // and the entry keeps its 32-bit values.
    for (int64_t at = 0; extra.has(at, ExtraBlock::size);) {
        const ByteReader head = extra.slice(at, ExtraBlock::size);
        const int64_t length = head.at(ExtraBlock::length);
        if (!extra.has(at + ExtraBlock::size, length)) break;
        if (head.at(ExtraBlock::tag) == ExtraBlock::zip64Tag) {
            const ByteReader block = extra.slice(at + ExtraBlock::size, length);
            int64_t next = 0;
            // This order is the format's, not that of Entry. A field that is not all ones takes no
            // room in the block: with only usize and offset all ones, bytes 0 to 7 hold usize and
            // bytes 8 to 15 hold offset.
            for (int64_t* field : {&entry.usize, &entry.csize, &entry.offset}) {
                if (*field != inZip64) continue;
                if (!block.has(next, 8)) throw ConversionError("bad zip directory", "Archive-109");
                *field = wide(block.at<uint64_t>(next));
                next += 8;
            }
            return;
        }
        at += ExtraBlock::size + length;
    }
}

ByteView storedBytes(const ByteReader& file, const ZipReader::Entry& entry) {
    // Comes before the sum below, which an offset near the top of 64 bits would overflow.
    if (!file.has(entry.offset, LocalHeader::size)) {
        throw ConversionError("bad zip entry: " + entry.name, "Archive-118");
    }
    const ByteReader facts = file.slice(entry.offset + LocalHeader::facts, Facts::size);
    // The lengths must come from the local header, as its extra field may differ in length from
    // the directory's. An entry at 100 with a name of 8 bytes and an extra field of 20 has its
    // data at 158.
    const int64_t start = entry.offset + LocalHeader::size + facts.at(Facts::nameLength) + facts.at(Facts::extraLength);
    if (!file.has(start, entry.csize)) throw ConversionError("bad zip entry: " + entry.name, "Archive-121");
    return file.bytesAt(start, entry.csize);
}

}  // namespace

ZipReader::ZipReader(const Path& path) : data_(path) {
    const Directory directory = findDirectory(ByteReader(data_.bytes()));
    int64_t offset = directory.offset;
    // Each record moves the offset on by at least 46, so a count that is too high fails at the
    // first offset without a record instead of running on.
    for (int64_t left = directory.entries; left > 0; --left) offset = readDirectoryRecord(offset);
    findOverlaps();
}

// Each entry spans its local header and its stored bytes.
void ZipReader::findOverlaps() {
    const ByteReader file(data_.bytes());
    // The name pointers lead to keys of entries_, which stay in place because the map does not
    // change here.
    std::vector<std::tuple<int64_t, int64_t, const std::string*>> spans;
    for (const auto& [name, entry] : entries_) {
        if (!file.has(entry.offset, LocalHeader::size)) continue;  // reading it fails with its own message
        const ByteReader facts = file.slice(entry.offset + LocalHeader::facts, Facts::size);
        const int64_t start =
            entry.offset + LocalHeader::size + facts.at(Facts::nameLength) + facts.at(Facts::extraLength);
        if (!file.has(start, entry.csize)) continue;
        spans.emplace_back(entry.offset, start + entry.csize, &name);
    }
    std::ranges::sort(spans);
    // The farthest end so far, not the end of the span before. With spans 0 to 100, 10 to 20 and
    // 50 to 60, the third lies clear of the second but inside the first. Spans that only touch,
    // such as 0 to 40 and 40 to 80, do not overlap.
    int64_t reached = -1;
    const std::string* reaching = nullptr;
    for (const auto& [start, end, name] : spans) {
        if (start < reached) {
            overlapping_.try_emplace(*name, *reaching);
            overlapping_.try_emplace(*reaching, *name);
        }
        if (end > reached) {
            reached = end;
            reaching = name;
        }
    }
}

const ZipReader::Entry& ZipReader::entry(std::string_view name) const {
    const Entry* found = findValue(entries_, name);
    if (!found) throw ConversionError(fmt::format("missing in archive: {}", name), "Archive-117");
    // Overlaps are noted on opening but fail only here, so the other entries of such an archive
    // can still be read.
    if (const std::string* other = findValue(overlapping_, name)) {
        throw ConversionError(fmt::format("the zip entry {} shares its bytes with {}", name, *other));
    }
    return *found;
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
    const int64_t extraLength = facts.at(Facts::extraLength);
    if (!file.has(nameOffset, nameLength)) throw ConversionError("bad zip directory", "Archive-109");

    Entry entry{.name = repairUTF8(file.textAt(nameOffset, nameLength)),
                .method = facts.at(Facts::method),
                .csize = facts.at(Facts::compressedSize),
                .usize = facts.at(Facts::uncompressedSize),
                .offset = record.at(DirectoryRecord::localHeaderOffset)};
    // An extra field that runs past the end of the file is passed over here; the offset returned
    // then lies past the end too, so a further record would fail.
    if (file.has(nameOffset + nameLength, extraLength))
        readZip64Block(file.slice(nameOffset + nameLength, extraLength), entry);
    // A repeated name takes the values of the later record but keeps its first place in names_.
    // Names are compared after their repair.
    if (entries_.insert_or_assign(entry.name, entry).second) names_.push_back(entry.name);
    return nameOffset + nameLength + extraLength + record.at(DirectoryRecord::commentLength);
}

namespace {

// Must run before unpackedSize, which takes every method but stored for deflate.
void requireKnownMethod(const ZipReader::Entry& entry) {
    if (entry.method != Zip::stored && entry.method != deflated) {
        throw ConversionError(fmt::format("unsupported zip compression {} for {}", entry.method, entry.name),
                              "Archive-126");
    }
}

// Whole mebibytes and amounts from 100 up get no decimal: 2097152 bytes give 2 MiB, 1572864 give
// 1.5 MiB.
std::string sizeText(int64_t bytes) {
    if (bytes < Limits::mebibyte) return fmt::format("{} bytes", bytes);
    const double amount = static_cast<double>(bytes) / static_cast<double>(Limits::mebibyte);
    return bytes % Limits::mebibyte == 0 || amount >= 100 ? fmt::format("{:.0f} MiB", amount)
                                                          : fmt::format("{:.1f} MiB", amount);
}

// What the entry unpacks to, counted before any room is made for it: a stream of a few megabytes may hold many
// gigabytes, whatever the archive says. An entry of more than the bound costs what it is for, and says so.
int64_t unpackedSize(const ZipReader::Entry& entry, ByteView bytes, int64_t mostBytes) {
    // A count that inflatedSize does not give becomes one more than the bound, so that it ends in
    // the error below.
    const int64_t size = entry.method == Zip::stored ? std::ssize(bytes)
                                                     : Deflate::inflatedSize(bytes, mostBytes).value_or(mostBytes + 1);
    if (size > mostBytes) {
        throw ConversionError(
            fmt::format("{} unpacks to more than {}, the most that one file may", entry.name, sizeText(mostBytes)));
    }
    return size;
}

}  // namespace

DecodedBytes ZipReader::read(std::string_view name, int64_t mostBytes) const {
    const Entry& found = entry(name);
    const ByteView bytes = storedBytes(ByteReader(data_.bytes()), found);
    requireKnownMethod(found);
    const int64_t size = unpackedSize(found, bytes, mostBytes);
    if (found.method == deflated) return Deflate::decode(bytes, size, size);
    return DecodedBytes(bytes.begin(), bytes.end());
}

std::optional<ByteView> ZipReader::stored(std::string_view name) const {
    const Entry& found = entry(name);
    // Any other method gives none, even one that read would refuse as unsupported.
    if (found.method != Zip::stored) return std::nullopt;
    return storedBytes(ByteReader(data_.bytes()), found);
}

void ZipReader::extract(std::string_view name, const Path& file, int64_t mostBytes) const {
    const Entry& found = entry(name);
    const ByteView bytes = storedBytes(ByteReader(data_.bytes()), found);
    requireKnownMethod(found);
    const int64_t size = unpackedSize(found, bytes, mostBytes);
    // Spent before the output is opened, so a failure here comes before there is a file.
    MediaBudget::spend(size);
    // Declared before the output, so that after a failure the output is destroyed first and the
    // journal after it, without having been told to keep.
    CreationJournal journal;
    OutputFile output(file);
    if (found.method == Zip::stored) {
        constexpr size_t piece = size_t{8} << 20;
        // An entry of 20 MiB goes out in pieces of 8, 8 and 4 MiB. Each is released only once
        // written, which keeps the archive's pages from piling up in memory.
        for (size_t at = 0; at < bytes.size(); at += piece) {
            const ByteView part = bytes.subspan(at, std::min(piece, bytes.size() - at));
            output.write(part);
            data_.release(part);
        }
    } else {
        std::optional<int64_t> decoded;
        try {
            decoded = output.fill(size, [&](std::span<uint8_t> into) { return Deflate::decodeInto(bytes, into); });
        } catch (const std::bad_alloc&) {
            throw ConversionError(fmt::format("{} unpacks to {}, more than the memory that this run may map",
                                              found.name, sizeText(size)));
        }
        // An empty result differs from any size, so this catches a failed decoding as well as one
        // of another length.
        if (decoded != size) Deflate::failDamaged();
        data_.release(bytes);
    }
    // Closing comes before keep, so an error while closing still leaves the journal unkept.
    output.close();
    journal.keep();
}

}  // namespace trell

/*
 * Splits a ProjectData file into its records by walking on from the root header, each record's
 * length giving the start of the next, and joins records back into a file. The reader's parse
 * hands out views, so the file's bytes must outlive its result, while the writer's parse copies
 * them. The writer's parse and the layout check share one walk, which also takes nested
 * containers. Serialising measures the records afresh, so they may change size beforehand.
 */
#include "formats/logic/format/ProjectData.h"

#include <fmt/core.h>

#include <algorithm>
#include <limits>

#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "base/ConversionError.h"
#include "base/Text.h"

namespace trell::Logic {
namespace {

// The bounds test comes first, so that fewer than four remaining bytes give false instead of a
// read past the end.
bool startsWithMagic(const ByteReader& file, int64_t at) {
    return file.has(at, std::ssize(magic)) && std::ranges::equal(file.bytesAt(at, std::ssize(magic)), magic);
}

bool printable(ByteView tag) {
    return std::ranges::all_of(tag, [](uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; });
}

}  // namespace

std::vector<LRecord> ProjectDataFile::parse(ByteView bytes) {
    const ByteReader file(bytes);
    const int64_t size = file.size();
    // A root header with no records after it is refused here, though the writer's walk accepts it
    // and yields none.
    if (size <= RootHeader::size || !startsWithMagic(file, 0)) {
        throw ConversionError("not a Logic ProjectData file", "LogicReader-25");
    }
    if (int64_t{file.at(RootHeader::bodyLength)} + RootHeader::size != size) {
        throw ConversionError("ProjectData length mismatch", "LogicReader-27");
    }
    std::vector<LRecord> records;
    for (int64_t at = RootHeader::size; at < size;) {
        const ByteView tag = file.bytesUpTo(at, RecordHeader::tagSize);
        // A nested container stops the reader here, since its magic holds 0xC0, which is not
        // printable.
        if (!printable(tag)) throw ConversionError(fmt::format("ProjectData desync at {}", at), "LogicReader-31");
        // A payload of 100 gives 136. With fewer than 32 bytes left the payload counts as 0, and
        // the bare 36 then overrun the file, so a cut header fails below.
        const int64_t length = RecordHeader::size + (file.has(at, RecordHeader::payloadLength.offset + 4)
                                                         ? int64_t{file.at(RecordHeader::payloadLength + at)}
                                                         : 0);
        if (length > size - at) throw ConversionError("ProjectData record overruns file", "LogicReader-33");
        records.push_back({asText(tag), file.bytesAt(at, length)});
        at += length;
    }
    return records;
}

namespace {

// Calls `each` with the tag and the bytes of every record, in order. Throws where the file does not split into them.
template <class Each>
void forEachRecord(ByteView bytes, Each each) {
    const ByteReader file(bytes);
    const int64_t size = file.size();
    if (size < RootHeader::size || !startsWithMagic(file, 0)) {
        throw ConversionError("ProjectData: bad magic", "LogicWriterCore-202");
    }
    const uint32_t body = file.at(RootHeader::bodyLength);
    if (int64_t{body} + RootHeader::size != size) {
        throw ConversionError("ProjectData: root length mismatch", "LogicWriterCore-204");
    }
    for (int64_t at = RootHeader::size; body != 0 && at < size;) {
        // Holds for nested containers too, whose least length is 24 + 12 = 36. The header fields
        // read below therefore lie inside the file.
        if (size - at < RecordHeader::size) {
            throw ConversionError(fmt::format("ProjectData: truncated record at 0x{:x}", at), "LogicWriterCore-208");
        }
        const ByteView tag = file.bytesAt(at, RecordHeader::tagSize);
        int64_t length = 0;
        // Must precede the printable test, which the magic would fail.
        if (startsWithMagic(file, at)) {
            const uint32_t nested = file.at(NestedRecord::bodyLength + at);
            if (nested < NestedRecord::smallestBody) {
                throw ConversionError(fmt::format("ProjectData: bad record size at 0x{:x}", at), "LogicWriterCore-217");
            }
            length = NestedRecord::headerSize + int64_t{nested};
        } else if (!printable(tag)) {
            throw ConversionError(fmt::format("ProjectData: desync at 0x{:x}", at), "LogicWriterCore-214");
        } else {
            length = RecordHeader::size + int64_t{file.at(RecordHeader::payloadLength + at)};
        }
        if (length > size - at) {
            throw ConversionError(fmt::format("ProjectData: bad record size at 0x{:x}", at), "LogicWriterCore-217");
        }
        each(tag, file.bytesAt(at, length));
        at += length;
    }
}

}  // namespace

LogicProjectData LogicProjectData::parse(ByteView bytes) {
    LogicProjectData data;
    forEachRecord(bytes, [&](ByteView tag, ByteView record) {
        data.records.push_back(std::make_shared<LXRecord>(LXRecord{fromLatin1(asText(tag)), toBytes(record)}));
    });
    // Only after the walk, which has thrown by now if the file is shorter than a root header.
    data.rootHeader = toBytes(bytes.first(RootHeader::size));
    return data;
}

void LogicProjectData::checkLayout(ByteView bytes) {
    forEachRecord(bytes, [](ByteView, ByteView) {});
}

Bytes LogicProjectData::serialize() const {
    int64_t body = 0;
    for (const auto& record : records) body += std::ssize(record->raw);
    // The root header counts in 32 bits, and the cast below would silently drop the rest.
    if (body > std::numeric_limits<uint32_t>::max()) {
        throw ConversionError("ProjectData too large: its records exceed 4 GiB", "LogicWriterCore-230");
    }
    ByteWriter out;
    out.reserve(RootHeader::size + body);
    out.putBytes(rootHeader);
    // Overwrites the length just copied with the old header: records of 40 and 136 bytes store
    // 176.
    out.set(RootHeader::bodyLength, static_cast<uint32_t>(body));
    for (const auto& record : records) out.putBytes(record->raw);
    return out.take();
}

}  // namespace trell::Logic

// The ProjectData file of a Logic project: a root header and tagged records laid end to end.
// The reader parses it into views of the file; the writer into records of its own that it patches and serialises.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Bytes.h"

namespace trell::Logic {

inline constexpr std::array<uint8_t, 4> magic{0x23, 0x47, 0xC0, 0xAB};

namespace RootHeader {
inline constexpr int64_t size = 24;
inline constexpr Field<uint32_t> bodyLength{16};  // bytes after the root header
}  // namespace RootHeader

// The 36-byte header that every ordinary record starts with.
namespace RecordHeader {
inline constexpr int64_t size = 36;
inline constexpr int64_t tagSize = 4;
inline constexpr Field<uint8_t> layoutVersion{4};  // of the record's layout, which Logic raises now and then
inline constexpr Field<uint16_t> seqClass{6};
inline constexpr Field<uint32_t> headerRef{8};  // the upper half is the record's reference number
inline constexpr Field<uint16_t> linkId{10};    // that upper half, as text records use it
inline constexpr Field<uint32_t> payloadLength{28};
}  // namespace RecordHeader

// A nested container inside a record list: its tag is `magic`, and its header is shaped like the root header.
namespace NestedRecord {
inline constexpr int64_t headerSize = 24;
inline constexpr Field<uint32_t> bodyLength{16};
inline constexpr uint32_t smallestBody = 12;
}  // namespace NestedRecord

// One record as the reader holds it: a view of the file's bytes, header included, so that index k is offset k.
struct LRecord {
    std::string_view tag;
    ByteView raw;
};

namespace ProjectDataFile {
// Fails on anything but ordinary records that fill the file exactly.
std::vector<LRecord> parse(ByteView file);
}  // namespace ProjectDataFile

// One record as the writer holds it, changed in place. An ordinary record's payload length stays its size - 36.
struct LXRecord {
    std::string tag;
    Bytes raw;
};
using RecordPtr = std::shared_ptr<LXRecord>;
using Records = std::vector<RecordPtr>;

// The writer's parsed ProjectData. Parsing and serialising give back the same bytes.
struct LogicProjectData {
    Bytes rootHeader;
    std::vector<std::shared_ptr<LXRecord>> records;  // in file order

    static LogicProjectData parse(ByteView file);
    // Throws as `parse` would, without keeping what it reads. The bytes that parse are those that the records
    // serialise to again, since they are the records' bytes one after another.
    static void checkLayout(ByteView file);
    // Fails when the records add up to more than the root header can count.
    Bytes serialize() const;
};

}  // namespace trell::Logic

// The records of a zip archive and of its zip64 extension. All numbers are little-endian.
#pragma once

#include "base/Bytes.h"

namespace trell::Zip {

enum Method : uint16_t { stored = 0, deflated = 8 };

// The fields that an entry's local header and its directory record share, from each record's `facts` offset.
namespace Facts {
inline constexpr Field<uint16_t> versionNeeded{0};
inline constexpr Field<uint16_t> flags{2};
inline constexpr Field<uint16_t> method{4};
inline constexpr Field<uint16_t> date{8};
inline constexpr Field<uint32_t> crc{10};
inline constexpr Field<uint32_t> compressedSize{14};
inline constexpr Field<uint32_t> uncompressedSize{18};
inline constexpr Field<uint16_t> nameLength{22};
inline constexpr Field<uint16_t> extraLength{24};
inline constexpr int64_t size = 26;
}  // namespace Facts

namespace LocalHeader {
inline constexpr std::string_view signature = "PK\3\4";
inline constexpr int64_t facts = 4;
inline constexpr int64_t size = 30;
}  // namespace LocalHeader

namespace DirectoryRecord {
inline constexpr std::string_view signature = "PK\1\2";
inline constexpr Field<uint16_t> versionMadeBy{4};
inline constexpr int64_t facts = 6;
inline constexpr Field<uint16_t> commentLength{32};
inline constexpr Field<uint32_t> externalAttributes{38};
inline constexpr Field<uint32_t> localHeaderOffset{42};
inline constexpr int64_t size = 46;
}  // namespace DirectoryRecord

namespace EndRecord {
inline constexpr std::string_view signature = "PK\5\6";
inline constexpr Field<uint16_t> entriesOnThisDisk{8};
inline constexpr Field<uint16_t> entries{10};
inline constexpr Field<uint32_t> directorySize{12};
inline constexpr Field<uint32_t> directoryOffset{16};
inline constexpr int64_t size = 22;
}  // namespace EndRecord

// A 32-bit size or offset, or a 16-bit count, of all ones says that the value is in a zip64 record.
inline constexpr uint32_t inZip64 = 0xFFFF'FFFF;
inline constexpr uint16_t countInZip64 = 0xFFFF;
inline constexpr uint16_t zip64Version = 45;

// An entry's extra field holds tagged blocks; the zip64 one holds, in this order, each of the uncompressed size,
// the compressed size and the local header offset whose field is all ones, as 64-bit numbers.
namespace ExtraBlock {
inline constexpr Field<uint16_t> tag{0};
inline constexpr Field<uint16_t> length{2};
inline constexpr int64_t size = 4;
inline constexpr uint16_t zip64Tag = 1;
}  // namespace ExtraBlock

namespace Zip64EndRecord {
inline constexpr std::string_view signature = "PK\6\6";
inline constexpr Field<uint64_t> recordSize{4};  // of the rest of the record, after this field
inline constexpr Field<uint16_t> versionMadeBy{12};
inline constexpr Field<uint16_t> versionNeeded{14};
inline constexpr Field<uint64_t> entriesOnThisDisk{24};
inline constexpr Field<uint64_t> entries{32};
inline constexpr Field<uint64_t> directorySize{40};
inline constexpr Field<uint64_t> directoryOffset{48};
inline constexpr int64_t size = 56;
}  // namespace Zip64EndRecord

// Right before the end record.
namespace Zip64Locator {
inline constexpr std::string_view signature = "PK\6\7";
inline constexpr Field<uint64_t> endRecordOffset{8};
inline constexpr Field<uint32_t> disks{16};
inline constexpr int64_t size = 20;
}  // namespace Zip64Locator

}  // namespace trell::Zip

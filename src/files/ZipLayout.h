// The three records of a zip archive without the zip64 extension. All numbers are little-endian.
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

}  // namespace trell::Zip

// The project file: a zip archive with a manifest and a payload that packs the device's memory image into a chain of
// LZ4 blocks, with a checksum after it.
#pragma once

#include <source_location>

#include "base/Bytes.h"
#include "base/ConversionError.h"
#include "base/Path.h"
#include "formats/elektron/format/Records.h"
#include "platform/Json.h"

namespace trell::ElektronReader {

// Errors carry the reader's name in their code, wherever they are raised.
ConversionError readerError(const std::string& message, std::source_location where = std::source_location::current());

namespace Payload {
inline constexpr std::string_view magic = "\xAC\x11\xD3\x03";
inline constexpr Field<uint8_t> kind{8};
inline constexpr Field<uint32_t> storageVersion{17};
inline constexpr Field<uint32_t> driveSlot{21};
inline constexpr Field<uint32_t> imageSize{25};
inline constexpr int64_t chain = 31;
inline constexpr std::string_view trailerMagic = "\xAA\xA1\xDA\xAA";
inline constexpr int64_t trailerSize = 12;
inline constexpr int digitoneII = 15;
inline constexpr int digitaktII = 16;
}  // namespace Payload

struct Unpacked {
    int kind;
    Bytes image;
    ExtValue header;
};

struct Chain {
    Bytes output;
    int64_t end;  // just past the zero length that closes it
};

// Opens the file and reads every record of its image.
Decoded decode(const Path& file);

Unpacked decodePayload(ByteView payload, std::vector<std::string>& warnings);
Chain lz4LinkedBlocks(ByteView payload, int64_t start, int64_t sizeHint);
ManifestSamples manifestSamples(const Json& manifest);

}  // namespace trell::ElektronReader

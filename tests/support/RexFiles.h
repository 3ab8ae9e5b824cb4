// Small REX2 loop files and Dr. Octo Rex patch data, for tests.
#pragma once

#include "base/ByteWriter.h"

namespace trell::RexFiles {

inline void putChunk(ByteWriter& out, std::string_view id, ByteView body) {
    out.putText(id).put<uint32_t>(static_cast<uint32_t>(body.size())).putBytes(body);
    if (body.size() % 2) out.put<uint8_t>(0);
}

// A loop of `slices` equal slices, 1000 frames each, at 44.1 kHz.
inline Bytes loop(int slices) {
    ByteWriter chunks(std::endian::big);
    ByteWriter global(std::endian::big);
    global.put<uint32_t>(0).put<uint16_t>(1).put<uint8_t>(0).put<uint8_t>(4).put<uint8_t>(4).putZeros(7).put<uint32_t>(
        120000);
    putChunk(chunks, "GLOB", global.bytes());
    ByteWriter sound(std::endian::big);
    sound.put<uint8_t>(2).put<uint8_t>(0).put<uint32_t>(44100).put<uint32_t>(1000 * slices).put<uint32_t>(0);
    sound.put<uint32_t>(1000 * slices);
    putChunk(chunks, "SINF", sound.bytes());
    for (int i = 0; i < slices; ++i) {
        ByteWriter slice(std::endian::big);
        slice.put<uint32_t>(1000 * i).put<uint32_t>(1000);
        putChunk(chunks, "SLCE", slice.bytes());
    }
    ByteWriter file(std::endian::big);
    file.putText("CAT ")
        .put<uint32_t>(static_cast<uint32_t>(chunks.size() + 4))
        .putText("REX2")
        .putBytes(chunks.bytes());
    return file.take();
}

// A slot record: slot number, slice count and the slices' 8-byte records.
inline void putSlot(ByteWriter& out, uint32_t slot, uint32_t slices) {
    out.putBytes(Bytes{0xBC, 0x04, 0x01, 0x00, 0x00, 0x01}).put<uint32_t>(slot).put<uint32_t>(slices);
    out.putZeros(8 * slices);
}

inline void putString(ByteWriter& out, std::string_view text) {
    out.put<uint32_t>(static_cast<uint32_t>(text.size())).putText(text);
}

// A file reference whose folder URL is `folder` (empty for none) and whose path parts are given.
inline void putRef(ByteWriter& out, std::string_view folder, const std::vector<std::string>& path = {}) {
    out.putBytes(Bytes{0xBC, 0x03, 0x02, 0x00, 0x00, 'R', 'E', 'X', ' '});
    if (!path.empty()) {
        out.putBytes(Bytes{0xBC, 0x01, 0x09, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x0F});
        out.put<uint32_t>(static_cast<uint32_t>(path.size()));
        for (const std::string& part : path) putString(out, part);
    }
    if (!folder.empty()) putString(out, "file://" + std::string(folder) + "/");
}

}  // namespace trell::RexFiles

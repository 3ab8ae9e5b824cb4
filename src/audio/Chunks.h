// The chunks of WAV and AIFF files.
#pragma once

#include <optional>

#include "base/ByteReader.h"

namespace trell {

inline bool isWAV(ByteView file) { return ByteReader(file).matches(0, "RIFF") && ByteReader(file).matches(8, "WAVE"); }
inline bool isAIFC(ByteView file) { return ByteReader(file).matches(0, "FORM") && ByteReader(file).matches(8, "AIFC"); }
inline bool isAIFF(ByteView file) {
    return isAIFC(file) || (ByteReader(file).matches(0, "FORM") && ByteReader(file).matches(8, "AIFF"));
}

// The length of all that follows this field.
inline constexpr Field<uint32_t> riffSize{4};

struct AudioChunk {
    std::string_view id;
    ByteReader body;  // in the file's byte order, and cut at its end
    int64_t statedSize;
};

// Visits the chunks in order. The size that the file states for itself is not consulted.
template <class Visit>
void forEachChunk(ByteView file, Visit visit) {
    constexpr int64_t firstChunk = 12;
    constexpr int64_t headerSize = 8;
    constexpr Field<uint32_t> bodySize{4};
    const std::endian order = isAIFF(file) ? std::endian::big : std::endian::little;
    const ByteReader reader(file, order);
    for (int64_t offset = firstChunk; reader.has(offset, headerSize);) {
        const int64_t size = reader.at(bodySize + offset);
        visit(
            AudioChunk{reader.textAt(offset, 4), ByteReader(reader.bytesUpTo(offset + headerSize, size), order), size});
        offset += headerSize + size + size % 2;
    }
}

// The last chunk of a kind whose body is long enough.
inline std::optional<AudioChunk> lastChunk(ByteView file, std::string_view id, int64_t leastSize) {
    std::optional<AudioChunk> found;
    forEachChunk(file, [&](const AudioChunk& chunk) {
        if (chunk.id == id && chunk.body.size() >= leastSize) found = chunk;
    });
    return found;
}

}  // namespace trell

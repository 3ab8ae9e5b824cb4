/*
 * Appends to a growing buffer, or overwrites bytes inside a record of fixed size.
 */
#include "base/ByteWriter.h"

#include <fmt/core.h>

#include <utility>

#include "base/ByteReader.h"
#include "base/ConversionError.h"

namespace trell {

void storeBytes(std::span<uint8_t> target, int64_t offset, ByteView bytes) {
    // Checked before copying, so a store that throws leaves the target unchanged.
    if (!ByteReader(target).has(offset, std::ssize(bytes))) {
        throw ConversionError(
            fmt::format("a record of {} bytes has no room for {} at offset {}", target.size(), bytes.size(), offset));
    }
    std::ranges::copy(bytes, target.begin() + offset);
}

ByteWriter& ByteWriter::putBytes(ByteView bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

ByteWriter& ByteWriter::putZeros(int64_t count) {
    bytes_.resize(bytes_.size() + std::max<int64_t>(count, 0));
    return *this;
}

ByteWriter& ByteWriter::putPadded(std::string_view text, int64_t width) {
    // Text that fills the width gets no closing zero: at width 4, "abcdef" is stored as "abcd",
    // while "ab" is followed by two zeros.
    text = text.substr(0, width);
    return putText(text).putZeros(width - std::ssize(text));
}

// Leaves the writer empty, ready to be filled again.
Bytes ByteWriter::take() { return std::exchange(bytes_, {}); }

}  // namespace trell

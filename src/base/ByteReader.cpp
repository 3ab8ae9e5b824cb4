/*
 * Bounds-checked lookups that answer a bad offset with an empty result, false or none, and the
 * throw that the strict reads end in.
 */
#include "base/ByteReader.h"

#include <fmt/core.h>

#include "base/ConversionError.h"

namespace trell {

ByteView ByteReader::bytesUpTo(int64_t offset, int64_t count) const {
    if (!has(offset, 0)) return {};
    // The check above keeps `size() - offset` from being negative, which `clamp` needs. Asking for
    // 10 bytes at offset 6 of 8 gives 2.
    return bytes_.subspan(offset, std::clamp<int64_t>(count, 0, size() - offset));
}

std::string_view ByteReader::cStringAt(int64_t offset, int64_t width) const {
    const std::string_view field = asText(bytesUpTo(offset, width));
    // Without a zero byte `find` gives `npos`, and the whole field is returned.
    return field.substr(0, field.find('\0'));
}

bool ByteReader::matches(int64_t offset, std::string_view signature) const {
    return has(offset, std::ssize(signature)) && textAt(offset, std::ssize(signature)) == signature;
}

std::optional<int64_t> ByteReader::find(std::string_view signature, int64_t from) const {
    const size_t found = asText(bytes_).find(signature, std::max<int64_t>(from, 0));
    if (found == std::string_view::npos) return std::nullopt;
    return found;
}

void ByteReader::failPastEnd(int64_t offset, int64_t count) const {
    throw ConversionError(
        fmt::format("the file is damaged or cut short ({} bytes wanted at offset {} of {})", count, offset, size()));
}

}  // namespace trell

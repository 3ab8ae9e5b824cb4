/*
 * Bounds-checked reading for the module formats: reads that must succeed pass through need(),
 * which throws an error naming the format.
 */
#include "formats/module/Buf.h"

#include <fmt/core.h>

#include "base/Text.h"

namespace trell::TrackerSong {

void Buf::need(int64_t offset, int64_t count) const {
    if (!reader_.has(offset, count)) truncated(offset);
}

ByteView Buf::avail(int64_t offset, int64_t count) const {
    if (offset < 0 || offset >= size() || count <= 0) return {};
    return reader_.bytesUpTo(offset, count);
}

// The whole field must lie in the file, even when a zero byte ends the text early. Unprintable
// bytes become spaces.
std::string Buf::text(int64_t offset, int64_t count) const {
    need(offset, count);
    std::string text;
    for (const uint8_t byte : reader_.bytesAt(offset, count)) {
        if (byte == 0) break;
        text += byte >= 32 && byte <= 126 ? static_cast<char>(byte) : ' ';
    }
    return trimmed(text, " ");
}

void Buf::fail(std::string_view what) const { throw TrackerError(fmt::format("not a valid {}: {}", name_, what)); }

void Buf::truncated(int64_t offset) const { fail(fmt::format("truncated at byte {}", offset)); }

// Entries after an end mark are kept, so indexes match the file's positions and the caller has to
// stop at -2.
std::vector<int> orderList(const Buf& buf, int64_t at, int count) {
    std::vector<int> orders;
    for (int i = 0; i < count; ++i) {
        const int order = buf.u8(at + i);
        orders.push_back(order == 255 ? -2 : order == 254 ? -1 : order);
    }
    return orders;
}

}  // namespace trell::TrackerSong

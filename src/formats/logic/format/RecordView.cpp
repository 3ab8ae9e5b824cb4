/*
 * Cuts ranges and names out of one record; the payload and both kinds of name go through the same
 * clamped range, so a stated length that overruns the record shortens the result instead of
 * failing.
 */
#include "formats/logic/format/RecordView.h"

#include <algorithm>

#include "base/Text.h"

namespace trell::Logic {

ByteView RecordView::payload() const {
    if (size() < RecordHeader::payloadLength.offset + 4) return {};
    return bytes(RecordHeader::size, RecordHeader::size + int64_t{get(RecordHeader::payloadLength)});
}

ByteView RecordView::bytes(int64_t from, int64_t to) const {
    const int64_t start = std::clamp<int64_t>(from, 0, size());
    // Clamped from `start`, so a reversed range is empty, not negative.
    const int64_t end = std::clamp<int64_t>(to, start, size());
    return raw_.bytes().subspan(start, end - start);
}

std::string RecordView::name(int64_t offset, int64_t count) const {
    return fromUTF8OrLatin1(asText(bytes(offset, offset + count)));
}

std::string RecordView::cString(int64_t offset, int64_t width) const {
    const std::string_view field = asText(bytes(offset, offset + width));
    const size_t end = field.find('\0');
    const std::string_view text = field.substr(0, end);
    if (end == std::string_view::npos && !isValidUTF8(text)) {
        // Cut in its last character, but UTF-8 beyond ASCII before it: a name too long for its field.
        const std::string_view whole = withoutCutCharacter(text);
        // Fifteen ASCII letters and a final C3 stay Latin-1, as nothing else there suggests UTF-8.
        const bool beyondASCII = std::ranges::any_of(whole, [](char c) { return static_cast<uint8_t>(c) >= 0x80; });
        if (whole.size() < text.size() && beyondASCII && isValidUTF8(whole)) return std::string(whole);
    }
    return fromUTF8OrLatin1(text);
}

}  // namespace trell::Logic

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
    const int64_t end = std::clamp<int64_t>(to, start, size());
    return raw_.bytes().subspan(start, end - start);
}

std::string RecordView::latin1(int64_t offset, int64_t count) const {
    return fromLatin1(asText(bytes(offset, offset + count)));
}

std::string RecordView::cString(int64_t offset, int64_t width) const {
    const std::string_view text = asText(bytes(offset, offset + width));
    return fromLatin1(text.substr(0, text.find('\0')));
}

}  // namespace trell::Logic

/*
 * Decodes big-endian leaves with reads that check their bounds. Each leaf reader tests the leaf's
 * length once, up front, which is what lets it dereference u32At without a further check. readDesc
 * goes on from the position that countedString returns to find the kind, but takes the colour from
 * the leaf's end.
 */
#include "formats/reason/format/Leaves.h"

#include <algorithm>
#include <tuple>

#include "base/ByteReader.h"
#include "base/Text.h"

namespace trell::Reason {

std::optional<uint32_t> u32At(ByteView bytes, int64_t position) {
    return ByteReader(bytes, std::endian::big).tryAt<uint32_t>(position);
}

std::optional<int32_t> i32At(ByteView bytes, int64_t position) {
    return ByteReader(bytes, std::endian::big).tryAt<int32_t>(position);
}

std::pair<std::string, int64_t> countedString(ByteView bytes, int64_t position) {
    const ByteReader in(bytes, std::endian::big);
    const std::optional<uint32_t> length = in.tryAt<uint32_t>(position);
    if (!length || !in.has(position + 4, *length)) return {"", position + 4};
    // The end counts the stored bytes, not the repaired text, whose length can differ: a length of
    // 5 at position 10 ends at 19.
    return {repairUTF8(in.textAt(position + 4, *length)), position + 4 + *length};
}

std::optional<int64_t> findBytes(ByteView bytes, ByteView pattern, int64_t from) {
    from = std::max<int64_t>(from, 0);
    // std::search would report an empty pattern as found at once, so it is refused here.
    if (pattern.empty() || std::ssize(pattern) > std::ssize(bytes) || from >= std::ssize(bytes)) return std::nullopt;
    const auto found = std::search(bytes.begin() + from, bytes.end(), pattern.begin(), pattern.end());
    if (found == bytes.end()) return std::nullopt;
    return found - bytes.begin();
}

bool hasColourWord(ByteView leaf) {
    using namespace DescLayout;
    return std::ssize(leaf) >= shortestColoured && leaf[0] == mark && (leaf[1] == 2 || leaf[1] == 3);
}

std::optional<int> descColour(ByteView leaf) {
    if (!hasColourWord(leaf)) return std::nullopt;
    const uint32_t colour = *u32At(leaf, std::ssize(leaf) - DescLayout::colourFromEnd);
    return colour < paletteSize ? std::optional<int>(static_cast<int>(colour)) : std::nullopt;
}

std::optional<Desc> readDesc(ByteView leaf) {
    using namespace DescLayout;
    if (std::ssize(leaf) < shortest) return std::nullopt;
    Desc desc;
    desc.id = *u32At(leaf, id);
    int64_t after = 0;
    // A name that does not fit leaves `after` at 14, and the kind's length byte is then looked for
    // at 26.
    std::tie(desc.name, after) = countedString(leaf, name);
    // The product name is counted by the byte in front of it, which is often printable itself (32 is a blank).
    if (after + kindLength < std::ssize(leaf)) {
        const int64_t length = leaf[after + kindLength];
        const int64_t begin = after + kindLength + 1;
        const std::string kind = repairUTF8(asText(leaf.subspan(begin, std::min(length, std::ssize(leaf) - begin))));
        // The cast keeps UTF-8 bytes from 0x80 up, negative where char is signed, from counting as
        // control characters.
        const bool clean = std::ranges::none_of(kind, [](char c) { return static_cast<unsigned char>(c) < 0x20; }) &&
                           !containsText(kind, "\xEF\xBF\xBD");
        if (clean) desc.kind = desc.type = kind;
    }
    desc.colour = descColour(leaf);
    return desc;
}

std::vector<int64_t> readChain(ByteView leaf) {
    std::vector<int64_t> chain;
    if (std::ssize(leaf) < ChainLayout::devices + 4) return chain;
    const uint32_t count = *u32At(leaf, ChainLayout::count);
    // Stops at the count or the leaf's end, whichever comes first: 17 bytes with a count of 5 give
    // the two ids at 9 and 13.
    for (int64_t i = 0, at = ChainLayout::devices; i < count && at + 4 <= std::ssize(leaf); ++i, at += 4)
        chain.push_back(*u32At(leaf, at));
    return chain;
}

std::optional<Cable> readCable(ByteView leaf) {
    using namespace CableLayout;
    // Socket B's word ends at 18 + 4 = 22, so the reads below all fit.
    if (std::ssize(leaf) < shortestRead) return std::nullopt;
    return Cable{*u32At(leaf, deviceA), *u32At(leaf, socketA), *u32At(leaf, deviceB), *u32At(leaf, socketB),
                 static_cast<CableSignal>(leaf[CableLayout::signal])};
}

}  // namespace trell::Reason

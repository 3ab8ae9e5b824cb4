// The Sampler plug-in's state: a tagged part that names the instrument file and lists the parameters, and may
// carry the instrument's chunks.
#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "base/ConversionError.h"
#include "base/Text.h"
#include "devices/sampler/Exs.h"
#include "devices/sampler/TaggedPart.h"

namespace trell::Exs {
namespace {

constexpr std::string_view marker = "MELCPMAS1MAS";
constexpr int64_t stateSize = 3208;
constexpr uint32_t stateVersion = 65538;
constexpr int64_t fileWidth = 62;

}  // namespace

// The three 32-bit words before the tag hold the part's length at 12 bytes back and its pair count
// at 4 back, so the search starts at offset 12, where they are sure to exist. The pairs begin 76
// bytes after the tag and take 8 bytes each: with 3 of them, `pairsEnd` is the tag's offset plus
// 100.
std::optional<TaggedPart> findTaggedPart(ByteView state, std::string_view tag) {
    const ByteReader in(state);
    if (in.size() < 24) return std::nullopt;
    const auto at = in.find(tag, 12);
    if (!at || *at > in.size() - 12) return std::nullopt;
    TaggedPart part{*at, in.at<uint32_t>(*at - 12), in.at<uint32_t>(*at - 4)};
    part.pairsEnd = part.tag + 76 + 8 * part.count;
    return part;
}

Params pairsOf(ByteView state, const TaggedPart& part) {
    const ByteReader in(state);
    Params params;
    // A pair table that runs past the state gives no parameters rather than some of them. Where an
    // id occurs twice, its last value stands.
    if (!in.has(part.tag + 76, 8 * part.count)) return params;
    for (int64_t i = 0, at = part.tag + 76; i < part.count; ++i, at += 8) {
        params[in.at<uint32_t>(at)] = in.at<int32_t>(at + 4);
    }
    return params;
}

std::optional<Bytes> chunksAfter(ByteView state, const TaggedPart& part) {
    const ByteReader in(state);
    // `length` counts from the first word before the tag, hence the 12.
    const int64_t end = std::min(part.tag - 12 + part.length, in.size());
    const int64_t start = part.pairsEnd;
    if (end < start + 84 || !in.matches(start, std::string_view("\x01\x01\x00", 3)) ||
        !in.matches(start + 16, "TBOS")) {
        return std::nullopt;
    }
    return toBytes(in.bytesAt(start, end - start));
}

std::optional<StatePairs> statePairs(ByteView state) {
    const auto part = findTaggedPart(state, marker);
    if (!part) return std::nullopt;
    const ByteReader in(state);
    const ByteView name = in.bytesUpTo(part->tag + 12, fileWidth);
    return StatePairs{repairUTF8(ByteReader(name).cStringAt(0, std::ssize(name))), pairsOf(state, *part)};
}

std::optional<Bytes> stateEmbedded(ByteView state) {
    const auto part = findTaggedPart(state, marker);
    return part ? chunksAfter(state, *part) : std::nullopt;
}

Bytes pluginState(const Sampler& sampler, std::string_view exsFileName) {
    const ParamList list = params(sampler);
    ByteWriter out;
    out.put<uint32_t>(stateSize).put<uint32_t>(stateVersion).put<uint32_t>(static_cast<uint32_t>(list.size()));
    out.putText(marker).putBytes(name(exsFileName, fileWidth)).putZeros(2);
    for (const auto& [id, value] : list)
        out.put<uint32_t>(static_cast<uint32_t>(id)).put<uint32_t>(static_cast<uint32_t>(value));
    // The header's 12 bytes, the marker's 12, the name's 62 and two zeros put the pairs at 88, so
    // 390 of them fill the 3208 bytes exactly. One more would make the count of padding zeros
    // below negative.
    if (out.size() > stateSize) throw ConversionError("too many Sampler parameters");
    out.putZeros(stateSize - out.size());
    return out.take();
}

}  // namespace trell::Exs

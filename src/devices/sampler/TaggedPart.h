// The tagged part with which Logic's sampler states begin: a length, a version and a count of parameter pairs, the
// tag, 64 bytes, the pairs, and perhaps an instrument's chunks.
#pragma once

#include "devices/sampler/Exs.h"

namespace trell::Exs {

struct TaggedPart {
    int64_t tag;     // the offset of the tag
    int64_t length;  // counted from 12 bytes before the tag
    int64_t count;   // of pairs
    int64_t pairsEnd = 0;
};

// The first tag that has room for the head before it and its own bytes.
std::optional<TaggedPart> findTaggedPart(ByteView state, std::string_view tag);
// Empty when the pairs do not all fit.
Params pairsOf(ByteView state, const TaggedPart& part);
// The chunks after the pairs, when a little-endian chunk starts there.
std::optional<Bytes> chunksAfter(ByteView state, const TaggedPart& part);

}  // namespace trell::Exs

/*
 * Reads big-endian chunk bytes into either of two trees, and writes the second one back.
 * readChunks goes through readLevel, which keeps views into the input and ends a level quietly at
 * the first bad chunk. parseNodes goes through parseLevel, which copies the data into shared nodes
 * and gives up on a level that is not well formed. serialize is the way back from those nodes.
 */
#include "formats/reason/format/Chunks.h"

#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "base/Limits.h"
#include "base/Numbers.h"
#include "base/Text.h"

namespace trell::Reason {

namespace {

constexpr int64_t headerBytes = 8;  // identifier and size

bool printableID(ByteView id) {
    return std::ranges::all_of(id, [](uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; });
}

// A body of 5 bytes takes up 6, one of 6 stays at 6; the size field keeps the unpadded count.
int64_t padded(int64_t size) { return size + (size & 1); }

Chunks readLevel(ByteView bytes, int64_t position, int64_t end, int depth) {
    checkLimit(depth, Limits::nestingDepth, "nested chunks");
    const ByteReader in(bytes, std::endian::big);
    Chunks level;
    while (position + headerBytes <= end) {
        const int64_t size = in.at<uint32_t>(position + 4);
        const ByteView id = in.bytesAt(position, 4);
        // The bound is the end of the enclosing group, not of the bytes, so a chunk cannot run on
        // into what follows its parent. The chunks read before the bad one are kept.
        if (position + headerBytes + size > end || !printableID(id)) break;
        Chunk chunk;
        const std::string identifier(asText(id));
        if (isGroupID(identifier)) {
            if (!in.has(position + headerBytes, 4)) break;
            chunk.name = std::string(in.textAt(position + headerBytes, 4));
            chunk.group = true;
            chunk.kids = readLevel(bytes, position + headerBytes + 4, position + headerBytes + size, depth + 1);
        } else {
            chunk.name = identifier;
            chunk.data = in.bytesAt(position + headerBytes, size);
        }
        level.push_back(std::move(chunk));
        position += headerBytes + padded(size);
    }
    return level;
}

std::optional<Nodes> parseLevel(ByteView bytes, int64_t position, int64_t end, int depth) {
    checkLimit(depth, Limits::nestingDepth, "nested chunks");
    const ByteReader in(bytes, std::endian::big);
    Nodes level;
    while (position + headerBytes <= end) {
        const int64_t size = in.at<uint32_t>(position + 4);
        const ByteView id = in.bytesAt(position, 4);
        if (position + headerBytes + size > end || !printableID(id)) return std::nullopt;
        const std::string identifier = repairUTF8(asText(id));
        const int64_t body = position + headerBytes;
        if (isGroupID(identifier)) {
            if (!in.has(body, 4)) return std::nullopt;
            std::string type = repairUTF8(in.textAt(body, 4));
            const int64_t bodyEnd = body + std::max<int64_t>(size, 4);
            // A group whose body does not parse does not fail its parent: it gets no kids, and raw
            // keeps the body after the type for serialize to write back. A body with nothing after
            // the type gives an empty list, which is not the same as none.
            std::optional<Nodes> kids =
                size >= 4 ? parseLevel(bytes, body + 4, bodyEnd, depth + 1) : std::optional<Nodes>(Nodes{});
            Bytes raw = kids || size < 4 ? Bytes{} : toBytes(in.bytesAt(body + 4, size - 4));
            level.push_back(std::make_shared<Node>(identifier, std::move(type), std::move(kids), std::move(raw)));
        } else {
            level.push_back(Node::leaf(identifier, toBytes(in.bytesAt(body, size))));
        }
        position = body + padded(size);
    }
    // A missing pad byte after the last chunk lands one past the end; one stray byte is left alone.
    const int64_t rest = end - position;
    // A 5-byte body without its pad ends at 13 while position is 14, so rest is -1 and passes.
    // From 2 to 7 leftover bytes are too few for a header and fail the level.
    if (rest >= 2) return std::nullopt;
    return level;
}

// Identifier and type go out as they stand, with no length check here; each must be four bytes for
// the result to parse again.
void serializeInto(ByteWriter& out, const Nodes& nodes) {
    for (const NodePtr& node : nodes) {
        if (node->isLeaf()) {
            out.putText(node->tag);
            out.put<uint32_t>(narrow<uint32_t>(node->raw.size(), "the size of a chunk"));
            out.putBytes(node->raw);
        } else {
            out.putText(node->kind);
            const int64_t sizeAt = out.size();
            out.put<uint32_t>(0);
            out.putText(node->tag);
            if (node->kids) {
                serializeInto(out, *node->kids);
            } else {
                out.putBytes(node->raw);
            }
            // Counts the type and the body, not the size field itself. A group with one 3-byte
            // leaf gets 4 + 8 + 3 + 1 = 16, the leaf's pad included.
            out.set(Field<uint32_t>{sizeAt}, narrow<uint32_t>(out.size() - sizeAt - 4, "the size of a chunk"));
        }
        // Comes after the size is set, so a pad counts toward the enclosing group but not toward
        // its own chunk.
        if (out.size() % 2 != 0) out.put<uint8_t>(0);
    }
}

}  // namespace

bool isGroupID(std::string_view id) { return id == "FORM" || id == "CAT " || id == "LIST"; }

Chunks readChunks(ByteView bytes, int64_t start, std::optional<int64_t> end) {
    const int64_t stop = std::min<int64_t>(end.value_or(std::ssize(bytes)), std::ssize(bytes));
    return readLevel(bytes, std::max<int64_t>(start, 0), stop, 0);
}

std::vector<ByteView> leaves(const Chunks& list, std::string_view name) {
    std::vector<ByteView> found;
    for (const Chunk& chunk : list) {
        if (!chunk.group && chunk.name == name) found.push_back(chunk.data);
    }
    return found;
}

std::vector<const Chunks*> lists(const Chunks& list, std::string_view name) {
    std::vector<const Chunks*> found;
    for (const Chunk& chunk : list) {
        if (chunk.group && chunk.name == name) found.push_back(&chunk.kids);
    }
    return found;
}

ByteView firstLeaf(const Chunks& list, std::string_view name) {
    for (const Chunk& chunk : list) {
        if (!chunk.group && chunk.name == name) return chunk.data;
    }
    return {};
}

const Chunk* firstGroup(const Chunks& list, std::string_view name) {
    for (const Chunk& chunk : list) {
        if (chunk.group && chunk.name == name) return &chunk;
    }
    return nullptr;
}

const Chunks& firstList(const Chunks& list, std::string_view name) {
    // Static, so that the reference returned for a missing group stays valid after the call.
    static const Chunks none;
    const Chunk* group = firstGroup(list, name);
    return group ? group->kids : none;
}

NodePtr Node::copy() const {
    std::optional<Nodes> copied;
    if (kids) {
        // Set even for zero kids, or the copy would look like a group whose body did not parse.
        copied.emplace();
        copied->reserve(kids->size());
        for (const NodePtr& kid : *kids) copied->push_back(kid->copy());
    }
    return std::make_shared<Node>(kind, tag, std::move(copied), raw);
}

NodePtr Node::child(std::string_view wanted) const {
    if (!kids) return nullptr;
    for (const NodePtr& kid : *kids) {
        if (kid->tag == wanted) return kid;
    }
    return nullptr;
}

std::optional<Nodes> parseNodes(ByteView bytes, int64_t start, std::optional<int64_t> end) {
    const int64_t stop = std::min<int64_t>(end.value_or(std::ssize(bytes)), std::ssize(bytes));
    return parseLevel(bytes, std::max<int64_t>(start, 0), stop, 0);
}

Bytes serialize(const Nodes& nodes) {
    ByteWriter out(std::endian::big);
    serializeInto(out, nodes);
    return out.take();
}

}  // namespace trell::Reason

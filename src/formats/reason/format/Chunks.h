// The chunk tree of a Reason song: IFF-style chunks, big-endian sizes, a pad byte after an odd body. "FORM", "CAT "
// and "LIST" are groups, whose body is a four-byte type and then more chunks.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Bytes.h"

namespace trell::Reason {

bool isGroupID(std::string_view id);

// The reader's view, built once and only read. A leaf is named by its identifier, a group by its type.
struct Chunk {
    std::string name;
    bool group = false;
    ByteView data;            // of a leaf; it views the bytes that were parsed
    std::vector<Chunk> kids;  // of a group
};
using Chunks = std::vector<Chunk>;

// What lies between `start` and `end` (none: the end of the bytes). A damaged or truncated level ends early and its
// parent goes on after it. Fails only when the groups nest deeper than the limit.
Chunks readChunks(ByteView bytes, int64_t start = 0, std::optional<int64_t> end = std::nullopt);

// This level only, in order.
std::vector<ByteView> leaves(const Chunks& list, std::string_view name);
std::vector<const Chunks*> lists(const Chunks& list, std::string_view name);
// Empty bytes, or an empty list, when there is none.
ByteView firstLeaf(const Chunks& list, std::string_view name);
const Chunks& firstList(const Chunks& list, std::string_view name);
const Chunk* firstGroup(const Chunks& list, std::string_view name);

// The writer's view: nodes are shared, patched in place and copied explicitly.
struct Node;
using NodePtr = std::shared_ptr<Node>;
using Nodes = std::vector<NodePtr>;

struct Node {
    static constexpr std::string_view leafKind = "LEAF";

    Node(std::string kind, std::string tag, std::optional<Nodes> kids = std::nullopt, Bytes raw = {})
        : kind(std::move(kind)), tag(std::move(tag)), kids(std::move(kids)), raw(std::move(raw)) {}

    std::string kind;           // "LEAF", or the group's identifier
    std::string tag;            // the identifier of a leaf, the type of a group
    std::optional<Nodes> kids;  // none for a leaf, and for a group whose body does not parse as chunks
    Bytes raw;                  // the data of a leaf; the body after the type of a group without kids

    bool isLeaf() const { return kind == leafKind; }
    // All the way down.
    NodePtr copy() const;
    // The first kid with this tag; null when there is none.
    NodePtr child(std::string_view tag) const;

    static NodePtr leaf(std::string tag, Bytes raw) {
        return std::make_shared<Node>(std::string(leafKind), std::move(tag), std::nullopt, std::move(raw));
    }
};

// None when the range is not a well-formed chunk sequence. One stray byte at the end is accepted, and so is a
// missing pad byte after a final odd-sized chunk.
std::optional<Nodes> parseNodes(ByteView bytes, int64_t start = 0, std::optional<int64_t> end = std::nullopt);
// Fails when a body does not fit the 32-bit size.
Bytes serialize(const Nodes& nodes);

}  // namespace trell::Reason

// The parts of reading pugixml's node and attribute structs that need none of the library's header: what the handles
// of Xml.h do inline, and XmlNodes.h besides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace pugi {
struct xml_node_struct;
struct xml_attribute_struct;
}  // namespace pugi

namespace trell::XmlNodes {

struct NodeFields {
    uintptr_t header;  // the type in its low four bits
    char* name;        // null for none
    char* value;
    void* parent;
    void* firstChild;
    void* previousSiblingCyclic;
    void* nextSibling;
    void* firstAttribute;
};

struct AttributeFields {
    uintptr_t header;
    char* name;
    char* value;
    void* previousAttributeCyclic;
    void* nextAttribute;
};

inline constexpr uintptr_t typeMask = 15;
inline constexpr uintptr_t elementType = 2;  // the library's `node_element`

// Fields are read as bytes, as the objects are the library's.
template <class Field>
inline Field fieldAt(const void* object, size_t offset) {
    Field field;
    std::memcpy(&field, static_cast<const char*>(object) + offset, sizeof field);
    return field;
}

using NodeStruct = pugi::xml_node_struct;
using AttributeStruct = pugi::xml_attribute_struct;

inline const char* nameOf(const NodeStruct* node) {
    const char* name = fieldAt<const char*>(node, offsetof(NodeFields, name));
    return name ? name : "";
}
inline bool isElement(const NodeStruct* node) {
    return (fieldAt<uintptr_t>(node, offsetof(NodeFields, header)) & typeMask) == elementType;
}
inline NodeStruct* parentOf(const NodeStruct* node) { return fieldAt<NodeStruct*>(node, offsetof(NodeFields, parent)); }
inline NodeStruct* firstChildOf(const NodeStruct* node) {
    return fieldAt<NodeStruct*>(node, offsetof(NodeFields, firstChild));
}
inline NodeStruct* nextSiblingOf(const NodeStruct* node) {
    return fieldAt<NodeStruct*>(node, offsetof(NodeFields, nextSibling));
}
// The sibling before, and for the first child the last one.
inline NodeStruct* previousSiblingCyclicOf(const NodeStruct* node) {
    return fieldAt<NodeStruct*>(node, offsetof(NodeFields, previousSiblingCyclic));
}

inline AttributeStruct* firstAttributeOf(const NodeStruct* node) {
    return fieldAt<AttributeStruct*>(node, offsetof(NodeFields, firstAttribute));
}
inline AttributeStruct* nextAttributeOf(const AttributeStruct* attribute) {
    return fieldAt<AttributeStruct*>(attribute, offsetof(AttributeFields, nextAttribute));
}
inline const char* attributeName(const AttributeStruct* attribute) {
    const char* name = fieldAt<const char*>(attribute, offsetof(AttributeFields, name));
    return name ? name : "";
}
inline const char* attributeValue(const AttributeStruct* attribute) {
    const char* value = fieldAt<const char*>(attribute, offsetof(AttributeFields, value));
    return value ? value : "";
}

// The node itself or the first element after it among its siblings; null for none.
inline NodeStruct* elementFrom(NodeStruct* node) {
    while (node && !isElement(node)) node = nextSiblingOf(node);
    return node;
}

// Compares without measuring the stored name first, which counts in a document of a million elements. Most names
// that differ differ in their first byte, which is looked at alone; those that share a start, as a device's settings
// do, are compared four bytes to a step, or at their fixed bytes where the name is known where it is asked for.
// A byte of the stored name is read only when those before it matched the wanted name, which holds no zero, so never
// past the zero that ends it.
[[gnu::always_inline]] inline bool isNamed(const char* stored, std::string_view name) {
    if (name.empty() || *stored != name.front()) return name.empty() && *stored == '\0';
    const char* wanted = name.data() + 1;
    ++stored;
    size_t left = name.size() - 1;
    if (__builtin_constant_p(left)) {
        // A name known where it is asked for is compared at its fixed bytes, however long.
#pragma GCC unroll 64
        for (size_t at = 0; at < left; ++at) {
            if (stored[at] != wanted[at]) return false;
        }
        return stored[left] == '\0';
    }
    for (; left >= 4; left -= 4, stored += 4, wanted += 4) {
        if (stored[0] != wanted[0] || stored[1] != wanted[1] || stored[2] != wanted[2] || stored[3] != wanted[3])
            return false;
    }
    if (left >= 2) {
        if (stored[0] != wanted[0] || stored[1] != wanted[1]) return false;
        stored += 2;
        wanted += 2;
        left -= 2;
    }
    if (left == 1 && *stored++ != *wanted) return false;
    return *stored == '\0';
}

// Whether the node is an element of the name. The name is looked at first: it differs far more often than the type,
// and a node without one (text) has the empty name.
[[gnu::always_inline]] inline bool isElementNamed(const NodeStruct* node, std::string_view name) {
    const char* const stored = fieldAt<const char*>(node, offsetof(NodeFields, name));
    return (stored ? isNamed(stored, name) : name.empty()) && isElement(node);
}

// The first element of the name from `node` on among its siblings; null for none.
[[gnu::always_inline]] inline NodeStruct* elementNamedFrom(NodeStruct* node, std::string_view name) {
    while (node && !isElementNamed(node, name)) node = nextSiblingOf(node);
    return node;
}

// Calls `visit(node)` for every node below `top`, in document order and without recursion; where it gives false, the
// walk passes over what lies below that node.
template <class Visit>
void visitNodesBelowWhere(const NodeStruct* top, Visit visit) {
    if (!top) return;
    NodeStruct* node = firstChildOf(top);
    while (node) {
        if (visit(node)) {
            if (NodeStruct* const below = firstChildOf(node)) {
                node = below;
                continue;
            }
        }
        NodeStruct* next = nextSiblingOf(node);
        while (!next) {
            node = parentOf(node);
            if (node == top) return;
            next = nextSiblingOf(node);
        }
        node = next;
    }
}

}  // namespace trell::XmlNodes

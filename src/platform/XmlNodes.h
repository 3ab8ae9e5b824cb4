// Reading pugixml's trees at the library's own node and attribute structs, for the XML layer alone.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace trell::XmlNodes {

// pugixml hands out its nodes and attributes as structs that its header leaves opaque, so that every step through a
// tree, a name or a value, is a call into the library: a walk over a large set made tens of millions of them, and most
// of the time of reading one after parsing. Reading the tree goes to the structs directly. Their layout is the
// library's own (the default build: no compact nodes, no wide characters), and is checked once against the library
// before the first document is made; changes go through the library.
#if defined(PUGIXML_COMPACT) || defined(PUGIXML_WCHAR_MODE)
#error "the tree is read in the layout of pugixml's default build"
#endif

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

// Fields are read as bytes, as the objects are the library's.
template <class Field>
inline Field fieldAt(const void* object, size_t offset) {
    Field field;
    std::memcpy(&field, static_cast<const char*>(object) + offset, sizeof field);
    return field;
}

using NodeStruct = pugi::xml_node_struct;

inline pugi::xml_node_type typeOf(const NodeStruct* node) {
    return static_cast<pugi::xml_node_type>(fieldAt<uintptr_t>(node, offsetof(NodeFields, header)) & typeMask);
}
inline const char* nameOf(const NodeStruct* node) {
    const char* name = fieldAt<const char*>(node, offsetof(NodeFields, name));
    return name ? name : "";
}
inline NodeStruct* parentOf(const NodeStruct* node) { return fieldAt<NodeStruct*>(node, offsetof(NodeFields, parent)); }
inline NodeStruct* firstChildOf(const NodeStruct* node) {
    return fieldAt<NodeStruct*>(node, offsetof(NodeFields, firstChild));
}
inline NodeStruct* nextSiblingOf(const NodeStruct* node) {
    return fieldAt<NodeStruct*>(node, offsetof(NodeFields, nextSibling));
}

using AttributeStruct = pugi::xml_attribute_struct;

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
    while (node && typeOf(node) != pugi::node_element) node = nextSiblingOf(node);
    return node;
}

// Whether the library lays out a tree as read here: every field of a small document, through both.
bool layoutMatches();

// Compares without measuring the stored name first, which counts in a document of a million elements. Most names
// that differ differ at once.
[[gnu::always_inline]] inline bool isNamed(const char* stored, std::string_view name) {
    if (name.empty() || *stored != name.front()) return name.empty() && *stored == '\0';
    for (const char c : name.substr(1)) {
        if (*++stored != c) return false;
    }
    return *++stored == '\0';
}

// The first child element of the name; null for none.
inline NodeStruct* childNamed(const NodeStruct* node, std::string_view name) {
    for (NodeStruct* kid = firstChildOf(node); kid; kid = nextSiblingOf(kid)) {
        if (typeOf(kid) == pugi::node_element && isNamed(nameOf(kid), name)) return kid;
    }
    return nullptr;
}

// Calls `visit(element, depth)` for every element below `top`, in document order and without recursion; the depth of
// `top`'s children is 1. Only elements hold elements.
template <class Visit>
void visitBelow(const NodeStruct* top, Visit visit) {
    if (!top) return;
    NodeStruct* node = firstChildOf(top);
    int depth = 1;
    while (node) {
        const bool element = typeOf(node) == pugi::node_element;
        if (element) visit(node, depth);
        if (NodeStruct* below = element ? firstChildOf(node) : nullptr) {
            node = below;
            ++depth;
            continue;
        }
        while (node && !nextSiblingOf(node)) {
            node = parentOf(node);
            --depth;
            if (node == top) node = nullptr;
        }
        if (node) node = nextSiblingOf(node);
    }
}

}  // namespace trell::XmlNodes

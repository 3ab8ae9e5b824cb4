// Reading pugixml's trees at the library's own node and attribute structs, for the XML layer alone.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/XmlLayout.h"

namespace trell::XmlNodes {

// pugixml hands out its nodes and attributes as structs that its header leaves opaque, so that every step through a
// tree, a name or a value, is a call into the library: a walk over a large set made tens of millions of them, and most
// of the time of reading one after parsing. Reading the tree goes to the structs directly. Their layout is the
// library's own (the default build: no compact nodes, no wide characters), and is checked once against the library
// before the first document is made; changes go through the library.
#if defined(PUGIXML_COMPACT) || defined(PUGIXML_WCHAR_MODE)
#error "the tree is read in the layout of pugixml's default build"
#endif
static_assert(elementType == pugi::node_element);

inline pugi::xml_node_type typeOf(const NodeStruct* node) {
    return static_cast<pugi::xml_node_type>(fieldAt<uintptr_t>(node, offsetof(NodeFields, header)) & typeMask);
}

// Whether the library lays out a tree as read here: every field that is read here, of a small document, through both.
bool layoutMatches();

// The same for a document parsed from `layoutProbe`.
inline constexpr std::string_view layoutProbe = "<a b=\"c\" d=\"e\">text<f/><g/></a>";
bool layoutMatches(const pugi::xml_document& probe);

// The first child element of the name; null for none.
inline NodeStruct* childNamed(const NodeStruct* node, std::string_view name) {
    return elementNamedFrom(firstChildOf(node), name);
}

// Calls `visit(node, depth)` for every node below `top`, in document order and without recursion; the depth of
// `top`'s children is 1. Only elements hold nodes.
template <class Visit>
void visitNodesBelow(const NodeStruct* top, Visit visit) {
    if (!top) return;
    NodeStruct* node = firstChildOf(top);
    int depth = 1;
    while (node) {
        visit(node, depth);
        if (NodeStruct* const below = firstChildOf(node)) {
            node = below;
            ++depth;
            continue;
        }
        NodeStruct* next = nextSiblingOf(node);
        while (!next) {
            node = parentOf(node);
            if (node == top) return;
            --depth;
            next = nextSiblingOf(node);
        }
        node = next;
    }
}

// The same for the elements alone.
template <class Visit>
void visitBelow(const NodeStruct* top, Visit visit) {
    visitNodesBelow(top, [&](NodeStruct* node, int depth) {
        if (typeOf(node) == pugi::node_element) visit(node, depth);
    });
}

}  // namespace trell::XmlNodes

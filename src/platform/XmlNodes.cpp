/*
 * Parses a small probe and compares, field by field, what direct struct reads give with what
 * pugixml's own calls give. The overload without arguments makes the tree and hands it to the
 * other, which returns true only when all the types, names, values and links it looks at agree.
 */
#include "platform/XmlNodes.h"

#include <string>

namespace trell::XmlNodes {

bool layoutMatches() {
    // Parsing in place writes into this buffer and leaves the tree pointing into it, so it is a
    // mutable copy, declared before the document to outlive it.
    std::string probe(layoutProbe);
    pugi::xml_document document;
    // A failed parse gives false before any struct is read.
    return document.load_buffer_inplace(probe.data(), probe.size()) && layoutMatches(document);
}

bool layoutMatches(const pugi::xml_document& document) {
    const pugi::xml_node a = document.document_element();
    const pugi::xml_node text = a.first_child();
    const pugi::xml_node f = text.next_sibling();
    const pugi::xml_node g = f.next_sibling();
    const pugi::xml_attribute b = a.first_attribute();
    const pugi::xml_attribute d = b.next_attribute();
    const auto same = [](const char* ours, const char* theirs) { return std::string_view(ours) == theirs; };
    // The text's value is compared by address, not by content. The null links after `g` and `d`,
    // and below `f`, matter as much as the others, since walks stop on them.
    return typeOf(document.internal_object()) == pugi::node_document && typeOf(a.internal_object()) == a.type() &&
           typeOf(text.internal_object()) == pugi::node_pcdata && same(nameOf(a.internal_object()), "a") &&
           fieldAt<const char*>(text.internal_object(), offsetof(NodeFields, value)) == text.value() &&
           parentOf(a.internal_object()) == document.internal_object() &&
           firstChildOf(a.internal_object()) == text.internal_object() &&
           nextSiblingOf(text.internal_object()) == f.internal_object() &&
           nextSiblingOf(f.internal_object()) == g.internal_object() && !nextSiblingOf(g.internal_object()) &&
           // The child index walks back from the first child, whose link goes round to the last.
           previousSiblingCyclicOf(text.internal_object()) == g.internal_object() &&
           previousSiblingCyclicOf(g.internal_object()) == f.internal_object() &&
           previousSiblingCyclicOf(f.internal_object()) == text.internal_object() &&
           parentOf(g.internal_object()) == a.internal_object() &&
           firstAttributeOf(a.internal_object()) == b.internal_object() &&
           nextAttributeOf(b.internal_object()) == d.internal_object() && !nextAttributeOf(d.internal_object()) &&
           attributeName(d.internal_object()) == d.name() && attributeValue(d.internal_object()) == d.value() &&
           !firstAttributeOf(f.internal_object()) && !firstChildOf(f.internal_object());
}

}  // namespace trell::XmlNodes

// XML documents, and walking them by paths of child names.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/Bytes.h"
#include "platform/XmlLayout.h"

namespace pugi {
class xml_document;
}  // namespace pugi

namespace trell {

// An attribute of an element, valid while its document lives. Its name and its text end at their zero bytes, and a
// step to the next one is inline. A null handle stands for the end of the list: ask only one that is there.
class XmlAttribute {
public:
    XmlAttribute() = default;

    explicit operator bool() const { return attribute_ != nullptr; }
    // Compared only as far as the two agree, without measuring the stored name. Always inline, so that a name known
    // where it is asked for is compared at its fixed bytes.
    [[gnu::always_inline]] bool named(std::string_view wanted) const {
        return XmlNodes::isNamed(XmlNodes::attributeName(attribute_), wanted);
    }
    const char* text() const { return XmlNodes::attributeValue(attribute_); }
    XmlAttribute next() const { return XmlAttribute(XmlNodes::nextAttributeOf(attribute_)); }

private:
    friend class XmlElement;
    explicit XmlAttribute(pugi::xml_attribute_struct* attribute) : attribute_(attribute) {}

    pugi::xml_attribute_struct* attribute_ = nullptr;
};

// A handle to an element, valid while its document lives; so are the texts it hands out.
// A null handle stands for an element that is not there: it has no children and no attributes, and ignores changes.
// A path is child names separated by "/". The empty path is the element itself.
class XmlElement {
public:
    XmlElement() = default;

    explicit operator bool() const { return node_ != nullptr; }
    bool operator==(const XmlElement&) const = default;
    // For a lookup of a document's elements while it lives; never for an order of output.
    struct Hash {
        size_t operator()(XmlElement element) const noexcept { return std::hash<const void*>{}(element.node_); }
    };

    // Inline: walks over many elements ask each its name.
    std::string_view name() const { return node_ ? std::string_view(XmlNodes::nameOf(node_)) : std::string_view(); }
    // Whether the element has the name; cheaper than comparing `name()`, which measures it first. Always inline, so
    // that a name known where it is asked for is compared at its fixed bytes.
    [[gnu::always_inline]] bool named(std::string_view wanted) const {
        return node_ && XmlNodes::isNamed(XmlNodes::nameOf(node_), wanted);
    }
    // The text directly inside the element.
    std::string text() const;
    std::optional<std::string_view> attr(std::string_view attribute) const;
    // The names of its attributes, in their order.
    std::vector<std::string_view> attrNames() const;
    // Several attributes at once, in one pass: `found[i]` gets the value of `names[i]`.
    void attrs(std::span<const std::string_view> names, std::span<std::optional<std::string_view>> found) const;
    // The same as texts that end at their zero byte, each the first of its name and null where there is none: read
    // to their ends without being measured first. Inline, with `names` (which differ) known where they are asked for,
    // so that each name is held against each attribute at its fixed bytes: for the long lists of small records that
    // songs hold. Quickest with `names` in the order the document has them.
    template <size_t count>
    std::array<const char*, count> attrTexts(const std::string_view (&names)[count]) const;
    // The same handed to `visit(index, text)` as they are found, `index` a constant of its type: for a record read
    // straight into its fields. Each name's first attribute only, once, and none for a name that is not there.
    template <size_t count, class Visit>
    void forEachAttrText(const std::string_view (&names)[count], Visit visit) const;
    // Its attributes in their order: the first, and then `next()` of each.
    XmlAttribute firstAttribute() const { return XmlAttribute(node_ ? XmlNodes::firstAttributeOf(node_) : nullptr); }

    XmlElement parent() const;
    std::vector<XmlElement> kids() const;
    // Follows the first child of each name.
    XmlElement child(std::string_view path) const {
        // Most paths are one name, written where they are asked for: inlined there, the test costs nothing.
        if (!path.empty() && std::memchr(path.data(), '/', path.size()) == nullptr) return firstChildNamed(path);
        return childAlong(path);
    }
    // Several children at once, in one pass: the first child named `names[i]` is the i-th. Inline, with `names`
    // (which differ) known where they are asked for, as `attrTexts` has them: for the parts of each of many parameters.
    template <size_t count>
    std::array<XmlElement, count> firstKids(const std::string_view (&names)[count]) const;
    // Follows every child of each name.
    std::vector<XmlElement> all(std::string_view path) const;
    // Calls `visit(element)` for the same elements in the same order, without making a list of them at each step.
    template <class Visit>
    void forEachAlong(std::string_view path, Visit visit) const;
    // The next element after this one with the name, under the same parent; for walking long lists without copying
    // them. Always inline, so that a name written where it is asked for is compared at its fixed bytes.
    [[gnu::always_inline]] XmlElement nextSibling(std::string_view name) const {
        return XmlElement(node_ ? XmlNodes::elementNamedFrom(XmlNodes::nextSiblingOf(node_), name) : nullptr);
    }
    // The first child element, and the next element under the same parent: for walking children without a list.
    // Inline, as walks over many elements take each step.
    XmlElement firstKid() const {
        return XmlElement(node_ ? XmlNodes::elementFrom(XmlNodes::firstChildOf(node_)) : nullptr);
    }
    XmlElement nextKid() const {
        return XmlElement(node_ ? XmlNodes::elementFrom(XmlNodes::nextSiblingOf(node_)) : nullptr);
    }
    // The elements below this one, each before its own children.
    std::vector<XmlElement> iterAll() const;
    // Calls `visit(element)` for the same elements in the same order, without making a list; where `visit` gives
    // false, the walk passes over what lies below that element.
    template <class Visit>
    void walkBelow(Visit visit) const;
    std::vector<XmlElement> descendants(std::string_view wanted) const;
    // Calls `visit(element)` for the same elements in the same order, without making a list. Always inline, so that a
    // name known where it is asked for is compared at its fixed bytes: for looking through many elements for a few.
    template <class Visit>
    [[gnu::always_inline]] void forEachDescendant(std::string_view wanted, Visit visit) const {
        // The name first: most elements differ in it, and a node that is no element has the empty name.
        XmlNodes::visitNodesBelowWhere(
            node_, [&](XmlNodes::NodeStruct * node) __attribute__((always_inline)) {
                if (XmlNodes::isNamed(XmlNodes::nameOf(node), wanted) && XmlNodes::isElement(node))
                    visit(XmlElement(node));
                return true;
            });
    }

    // Settings in the style <Name Value="..."/>.
    std::optional<std::string_view> value(std::string_view path) const { return child(path).attr("Value"); }
    double dbl(std::string_view path, double fallback) const;
    bool boolean(std::string_view path, bool fallback) const;

    // Changes. Texts are made fit for XML 1.0. A copy may come from another document.
    XmlElement setAttr(std::string_view attribute, std::string_view text) const;
    void removeAttributes() const;
    XmlElement setName(std::string_view name) const;
    XmlElement setText(std::string_view text) const;
    XmlElement append(std::string_view childName) const;
    // A new child right before `sibling`, or at the end when `sibling` is null.
    XmlElement insertBefore(std::string_view childName, XmlElement sibling) const;
    XmlElement appendCopy(XmlElement original) const;
    // Elements printed already, one to a line and without indentation, which the document writes out where they stand,
    // each line indented as a child of this element is. They are text, not part of the tree: no handle or path reaches
    // them. For long lists that would take far more time and memory as elements. The text holds no "?>".
    void appendPrinted(std::string_view lines) const;
    XmlElement insertCopyBefore(XmlElement original, XmlElement sibling) const;
    void removeChildren() const;
    // Every handle to this element or one below it becomes invalid.
    void remove() const;

    // Appends the element and all below it as a document lays them out, `depth` levels of `indent` deep.
    void serialiseInto(std::string& text, const char* indent, size_t depth) const;

private:
    friend class XmlDocument;
    friend class XmlChildIndex;
    void along(std::string_view path, void* context, void (*visit)(void*, XmlElement)) const;
    XmlElement firstChildNamed(std::string_view name) const;
    XmlElement childAlong(std::string_view path) const;
    explicit XmlElement(pugi::xml_node_struct* node) : node_(node) {}

    pugi::xml_node_struct* node_ = nullptr;
};

// Inline, so that `visit` is no call for each element.
template <class Visit>
void XmlElement::walkBelow(Visit visit) const {
    XmlNodes::visitNodesBelowWhere(
        node_, [&](XmlNodes::NodeStruct* node) { return XmlNodes::isElement(node) && visit(XmlElement(node)); });
}

template <class Visit>
void XmlElement::forEachAlong(std::string_view path, Visit visit) const {
    along(path, &visit, [](void* context, XmlElement element) { (*static_cast<Visit*>(context))(element); });
}

template <size_t count, class Visit>
[[gnu::always_inline]] inline void XmlElement::forEachAttrText(const std::string_view (&names)[count],
                                                               Visit visit) const {
    static_assert(count <= 32, "the names found are told by the bits of one word");
    uint32_t found = 0;
    XmlAttribute each = firstAttribute();
    // First in the order of `names`, which is the order the document's writer keeps: each name is held once against
    // the attribute that comes next, and taken when it is that one. Inline too, for the names' fixed bytes.
    [&]<size_t... index>(std::index_sequence<index...>) __attribute__((always_inline)) {
        ((each && each.named(names[index]) ? (visit(std::integral_constant<size_t, index>(), each.text()),
                                              found |= 1u << index, each = each.next(), true)
                                           : false),
         ...);
    }
    (std::make_index_sequence<count>());
    // Then those out of that order and those of other names, each against every name. The attributes taken so far
    // are the first of their names, as those before them had names that come before theirs in `names`.
    for (; each; each = each.next()) {
        const auto take = [&]<size_t index>(std::integral_constant<size_t, index> at) __attribute__((always_inline)) {
            if (!(found & (1u << index))) {
                visit(at, each.text());
                found |= 1u << index;
            }
            return true;
        };
        // The names differ, so the first that matches is the only one. Inline too, for the names' fixed bytes.
        [&]<size_t... index>(std::index_sequence<index...>) __attribute__((always_inline)) {
            ((each.named(names[index]) && take(std::integral_constant<size_t, index>())) || ...);
        }
        (std::make_index_sequence<count>());
    }
}

template <size_t count>
[[gnu::always_inline]] inline std::array<const char*, count> XmlElement::attrTexts(
    const std::string_view (&names)[count]) const {
    std::array<const char*, count> found{};
    forEachAttrText(
        names, [&](auto index, const char* text) __attribute__((always_inline)) { found[index] = text; });
    return found;
}

template <size_t count>
[[gnu::always_inline]] inline std::array<XmlElement, count> XmlElement::firstKids(
    const std::string_view (&names)[count]) const {
    std::array<XmlElement, count> found{};
    size_t missing = count;
    for (XmlNodes::NodeStruct* kid = node_ ? XmlNodes::firstChildOf(node_) : nullptr; kid && missing > 0;
         kid = XmlNodes::nextSiblingOf(kid)) {
        const char* const name = XmlNodes::nameOf(kid);
        const auto take = [&](size_t index) __attribute__((always_inline)) {
            if (!found[index] && XmlNodes::isElement(kid)) {
                found[index] = XmlElement(kid);
                --missing;
            }
            return true;
        };
        // The names differ, so the first that matches is the only one. Inline too, for the names' fixed bytes.
        [&]<size_t... index>(std::index_sequence<index...>) __attribute__((always_inline)) {
            ((XmlNodes::isNamed(name, names[index]) && take(index)) || ...);
        }
        (std::make_index_sequence<count>());
    }
    return found;
}

// The first child element of each name, found among the children that share its first two bytes rather than by a
// walk along all of them: for an element whose many children are each asked for by name, as a device's settings are.
// Valid while the element's document lives and its children stay as they were.
class XmlChildIndex {
public:
    explicit XmlChildIndex(XmlElement parent);

    // What `parent.child(path)` gives.
    XmlElement child(std::string_view path) const;

private:
    static constexpr size_t bucketCount = 64;
    static size_t bucketOf(char first, char second) {
        return (static_cast<unsigned char>(first) * 33u + static_cast<unsigned char>(second)) % bucketCount;
    }

    struct Entry {
        XmlNodes::NodeStruct* node;
        uint32_t next;  // the next entry of the bucket, counted from 1; 0 after the last
    };
    XmlElement parent_;
    std::array<uint32_t, bucketCount> first_{};  // each bucket's first entry in document order, counted from 1
    std::vector<Entry> entries_;
};

// Text in pages of its own, which the system moves rather than copies as it grows, up to what a reader takes of a
// document (`Limits::inflatedDocumentBytes`): a long text needs no pass to measure it first, and leaves no freed
// pieces behind.
class MappedText {
public:
    MappedText();
    MappedText(MappedText&& other) noexcept;
    MappedText& operator=(MappedText&&) = delete;
    ~MappedText();

    // Fails with a ConversionError past the limit.
    void append(std::string_view part);
    std::string_view view() const { return {start_, size_}; }

private:
    char* start_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

class XmlDocument {
public:
    explicit XmlDocument(std::string_view rootName);
    // Parses in place, decoding first a charset that the document declares. Throws a ConversionError when the bytes
    // are not XML or are nested too deeply, and refuses a document that would take more memory than one may, decoded
    // (`Limits::inflatedDocumentBytes`) or parsed (`Limits::parsedXmlBytes`). The walk over the whole tree that
    // bounds its depth also keeps the elements named `gather` that hold any node, for `gathered`: a reader that needs
    // every such element, wherever it lies in a large document, makes no walk of its own for them.
    static XmlDocument parse(DecodedBytes bytes, std::string_view gather = {});
    // The same on a copy.
    static XmlDocument parse(ByteView bytes) { return parse(DecodedBytes(bytes.begin(), bytes.end())); }

    XmlDocument(XmlDocument&&) noexcept;
    XmlDocument& operator=(XmlDocument&&) noexcept;
    ~XmlDocument();

    XmlElement root() const;
    // The elements that `parse` was asked to gather, in document order, as they were parsed (those that hold
    // nothing left out).
    std::span<const XmlElement> gathered() const { return gathered_; }

    // UTF-8 with a declaration, one element to a line.
    std::string serialise(const char* indent = "\t", bool standalone = false) const;
    // The same in one pass, for a document that may be long.
    MappedText serialiseMapped(const char* indent = "\t", bool standalone = false) const;

private:
    XmlDocument();

    DecodedBytes source_;
    std::unique_ptr<pugi::xml_document> document_;
    std::vector<XmlElement> gathered_;
};

}  // namespace trell

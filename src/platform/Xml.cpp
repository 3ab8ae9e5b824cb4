#include "platform/Xml.h"

#include <fmt/core.h>
#include <pugixml.hpp>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "base/ConversionError.h"
#include "base/Limits.h"
#include "base/NumberText.h"
#include "base/Text.h"
#include "platform/HugePages.h"
#include "platform/Random.h"

namespace trell {
namespace {

using Node = pugi::xml_node;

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

constexpr uintptr_t typeMask = 15;

// Fields are read as bytes, as the objects are the library's.
template <class Field>
Field fieldAt(const void* object, size_t offset) {
    Field field;
    std::memcpy(&field, static_cast<const char*>(object) + offset, sizeof field);
    return field;
}

using NodeStruct = pugi::xml_node_struct;

pugi::xml_node_type typeOf(const NodeStruct* node) {
    return static_cast<pugi::xml_node_type>(fieldAt<uintptr_t>(node, offsetof(NodeFields, header)) & typeMask);
}
const char* nameOf(const NodeStruct* node) {
    const char* name = fieldAt<const char*>(node, offsetof(NodeFields, name));
    return name ? name : "";
}
NodeStruct* parentOf(const NodeStruct* node) { return fieldAt<NodeStruct*>(node, offsetof(NodeFields, parent)); }
NodeStruct* firstChildOf(const NodeStruct* node) {
    return fieldAt<NodeStruct*>(node, offsetof(NodeFields, firstChild));
}
NodeStruct* nextSiblingOf(const NodeStruct* node) {
    return fieldAt<NodeStruct*>(node, offsetof(NodeFields, nextSibling));
}

using AttributeStruct = pugi::xml_attribute_struct;

AttributeStruct* firstAttributeOf(const NodeStruct* node) {
    return fieldAt<AttributeStruct*>(node, offsetof(NodeFields, firstAttribute));
}
AttributeStruct* nextAttributeOf(const AttributeStruct* attribute) {
    return fieldAt<AttributeStruct*>(attribute, offsetof(AttributeFields, nextAttribute));
}
const char* attributeName(const AttributeStruct* attribute) {
    const char* name = fieldAt<const char*>(attribute, offsetof(AttributeFields, name));
    return name ? name : "";
}
const char* attributeValue(const AttributeStruct* attribute) {
    const char* value = fieldAt<const char*>(attribute, offsetof(AttributeFields, value));
    return value ? value : "";
}

// The node itself or the first element after it among its siblings; null for none.
NodeStruct* elementFrom(NodeStruct* node) {
    while (node && typeOf(node) != pugi::node_element) node = nextSiblingOf(node);
    return node;
}

// Whether the library lays out a tree as read here: every field of a small document, through both.
bool layoutMatches() {
    static char probe[] = "<a b=\"c\" d=\"e\">text<f/><g/></a>";
    pugi::xml_document document;
    if (!document.load_buffer_inplace(probe, std::strlen(probe))) return false;
    const pugi::xml_node a = document.document_element();
    const pugi::xml_node text = a.first_child();
    const pugi::xml_node f = text.next_sibling();
    const pugi::xml_node g = f.next_sibling();
    const pugi::xml_attribute b = a.first_attribute();
    const pugi::xml_attribute d = b.next_attribute();
    const auto same = [](const char* ours, const char* theirs) { return std::string_view(ours) == theirs; };
    return typeOf(document.internal_object()) == pugi::node_document && typeOf(a.internal_object()) == a.type() &&
           typeOf(text.internal_object()) == pugi::node_pcdata && same(nameOf(a.internal_object()), "a") &&
           fieldAt<const char*>(text.internal_object(), offsetof(NodeFields, value)) == text.value() &&
           parentOf(a.internal_object()) == document.internal_object() &&
           firstChildOf(a.internal_object()) == text.internal_object() &&
           nextSiblingOf(text.internal_object()) == f.internal_object() &&
           nextSiblingOf(f.internal_object()) == g.internal_object() && !nextSiblingOf(g.internal_object()) &&
           parentOf(g.internal_object()) == a.internal_object() &&
           firstAttributeOf(a.internal_object()) == b.internal_object() &&
           nextAttributeOf(b.internal_object()) == d.internal_object() && !nextAttributeOf(d.internal_object()) &&
           attributeName(d.internal_object()) == d.name() && attributeValue(d.internal_object()) == d.value() &&
           !firstAttributeOf(f.internal_object()) && !firstChildOf(f.internal_object());
}

// Compares without measuring the stored name first, which counts in a document of a million elements. Most names
// that differ differ at once.
[[gnu::always_inline]] inline bool isNamed(const char* stored, std::string_view name) {
    if (name.empty() || *stored != name.front()) return name.empty() && *stored == '\0';
    for (const char c : name.substr(1)) {
        if (*++stored != c) return false;
    }
    return *++stored == '\0';
}

// Takes the first name off a path. Empty when there is none left.
std::string_view takeName(std::string_view& path) {
    while (path.starts_with('/')) path.remove_prefix(1);
    const std::string_view name = path.substr(0, path.find('/'));
    path.remove_prefix(name.size());
    return name;
}

// The first child element of the name; null for none.
NodeStruct* childNamed(const NodeStruct* node, std::string_view name) {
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

// A name as pugixml takes it, ended by a zero; most names fit on the stack.
class CName {
public:
    explicit CName(std::string_view name) {
        if (name.size() < small_.size()) {
            name.copy(small_.data(), name.size());
            small_[name.size()] = '\0';
        } else {
            large_.assign(name);
        }
        text_ = name.size() < small_.size() ? small_.data() : large_.c_str();
    }
    CName(const CName&) = delete;
    CName& operator=(const CName&) = delete;

    const char* c_str() const { return text_; }

private:
    std::array<char, 64> small_;
    std::string large_;
    const char* text_;
};

// pugixml takes its memory in pages of some 32 KB, and a document of a million elements takes thousands of them. They
// come from blocks that ask the system for huge pages, so that the system need not step in for each 4 KB the parser
// touches first: that cost a quarter of the time to read a large set. What does not fit a block comes from malloc.
class PageBlocks {
public:
    static void* allocate(size_t size) { return instance().take(size); }
    static void deallocate(void* memory) { instance().give(memory); }

private:
    struct Block {
        char* start;
        size_t used = 0;
        int64_t live = 0;  // allocations not yet given back
    };
    // Before each allocation, aligned as malloc aligns.
    struct alignas(std::max_align_t) Header {
        Block* block;  // null for one from malloc
        size_t room;   // with the header
    };

    static constexpr size_t blockBytes = size_t{64} << 20;
    static constexpr size_t hugePage = size_t{2} << 20;
    static constexpr uintptr_t systemPage = 4096;
    static constexpr size_t largest = blockBytes / 16;

    // Never destroyed: a document that outlives the others still gives its pages back.
    static PageBlocks& instance() {
        static auto* const blocks = new PageBlocks;
        return *blocks;
    }

    void* take(size_t size) {
        const size_t room = (sizeof(Header) + size + alignof(Header) - 1) / alignof(Header) * alignof(Header);
        if (room <= largest) {
            const std::scoped_lock lock(mutex_);
            if (!current_ || current_->used + room > blockBytes) current_ = newBlock();
            if (current_) {
                auto* header = reinterpret_cast<Header*>(current_->start + current_->used);
                current_->used += room;
                ++current_->live;
                header->block = current_;
                header->room = room;
                return header + 1;
            }
        }
        auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + size));
        if (!header) return nullptr;
        header->block = nullptr;
        return header + 1;
    }

    void give(void* memory) {
        if (!memory) return;
        Header* header = static_cast<Header*>(memory) - 1;
        Block* block = header->block;
        if (!block) {
            std::free(header);
            return;
        }
        const std::scoped_lock lock(mutex_);
        if (--block->live > 0) {
            // A block is never taken from again, so the system may have the whole pages of a freed allocation back
            // at once: a document that is built and torn down piece by piece, as a Live set's tracks are, would
            // otherwise hold its pieces until the block's last page goes.
            const auto from = (reinterpret_cast<uintptr_t>(header) + systemPage - 1) / systemPage * systemPage;
            const auto to = (reinterpret_cast<uintptr_t>(header) + header->room) / systemPage * systemPage;
            if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
            return;
        }
        if (block == current_) current_ = nullptr;
        munmap(block->start, blockBytes);
        delete block;
    }

    // Aligned to a huge page; null when the system has no room.
    static Block* newBlock() {
        void* mapped = mmap(nullptr, blockBytes + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) return nullptr;
        char* const base = static_cast<char*>(mapped);
        const auto address = reinterpret_cast<uintptr_t>(base);
        char* const start = base + ((hugePage - address % hugePage) % hugePage);
        if (start > base) munmap(base, static_cast<size_t>(start - base));
        munmap(start + blockBytes, static_cast<size_t>(base + blockBytes + hugePage - (start + blockBytes)));
        preferHugePages(start, blockBytes);
        return new Block{start};
    }

    std::mutex mutex_;
    Block* current_ = nullptr;
};

// Printed elements travel in the tree as a processing instruction, which no parsed document holds: the parser drops
// instructions. The printer writes the text of CDATA sections as it stands, though, so the instruction's name holds a
// number drawn for the process, which no song can know.
const std::string& printedMark() {
    static const std::string mark = "trell-printed-" + toHex(randomBytes(8));
    return mark;
}
const std::string& printedStart() {
    static const std::string start = "<?" + printedMark() + " ";
    return start;
}
constexpr std::string_view printedEnd = "?>";

// Passes printed text on to `Out`, writing the lines of each printed instruction in its place, each at the indentation
// of the line the instruction starts on. The text comes in pieces that may end anywhere, a mark's middle too.
template <class Out>
class Splicer : public pugi::xml_writer {
public:
    void write(const void* data, size_t size) override {
        std::string_view piece(static_cast<const char*>(data), size);
        if (!held_.empty()) {
            held_.append(piece);
            const std::string joined = std::move(held_);
            held_.clear();
            take(joined);
        } else {
            take(piece);
        }
    }
    // Passes on what is still held back: the text has ended.
    void finish() {
        pass(held_);
        held_.clear();
    }

    Out out;

private:
    void take(std::string_view piece) {
        while (!piece.empty()) {
            if (inside_) {
                const size_t end = piece.find('?');
                if (end == std::string_view::npos || end + 1 == piece.size()) {
                    const size_t whole = end == std::string_view::npos ? piece.size() : end;
                    lines(piece.substr(0, whole));
                    held_.assign(piece.substr(whole));
                    return;
                }
                if (piece[end + 1] == '>') {
                    lines(piece.substr(0, end));
                    piece.remove_prefix(end + printedEnd.size());
                    inside_ = false;
                } else {
                    lines(piece.substr(0, end + 1));
                    piece.remove_prefix(end + 1);
                }
                continue;
            }
            const std::string_view mark = printedStart();
            const size_t start = markAt(piece);
            if (start == std::string_view::npos || !piece.substr(start).starts_with(mark)) {
                // A mark cut off at the end waits for the rest of it.
                const size_t kept = start == std::string_view::npos ? 0 : piece.size() - start;
                pass(piece.substr(0, piece.size() - kept));
                held_.assign(piece.substr(piece.size() - kept));
                return;
            }
            pass(piece.substr(0, start));
            piece.remove_prefix(start + mark.size());
            inside_ = true;
        }
    }

    // Where the first mark in the piece starts, or the part of one that ends it; none for neither. Printed text holds
    // a question mark only in an instruction's start or end, or where a name or text has one, which is rare: they are
    // looked for first, far faster than the mark's opening bracket, which every element has.
    static size_t markAt(std::string_view piece) {
        const std::string_view mark = printedStart();
        for (size_t at = piece.find('?', 1); at != std::string_view::npos; at = piece.find('?', at + 1)) {
            const std::string_view rest = piece.substr(at - 1);
            if (rest[0] == '<' && (rest.starts_with(mark) || mark.starts_with(rest))) return at - 1;
        }
        return piece.ends_with('<') ? piece.size() - 1 : std::string_view::npos;
    }

    // Text outside the instructions, whose last line's indentation an instruction may need.
    void pass(std::string_view text) {
        if (text.empty()) return;
        out.write(text);
        const size_t newline = text.rfind('\n');
        const std::string_view last = newline == std::string_view::npos ? text : text.substr(newline + 1);
        if (newline != std::string_view::npos) indent_.clear();
        if (last.find_first_not_of(" \t") == std::string_view::npos) {
            indent_.append(last);
        } else {
            indent_.clear();
        }
    }

    // Printed lines: each line after the first starts at the indentation of the first.
    void lines(std::string_view text) {
        for (size_t newline; (newline = text.find('\n')) != std::string_view::npos;) {
            out.write(text.substr(0, newline + 1));
            out.write(indent_);
            text.remove_prefix(newline + 1);
        }
        out.write(text);
    }

    bool inside_ = false;
    std::string held_;
    std::string indent_;
};

struct TextOut {
    void write(std::string_view part) { text.append(part); }
    std::string text;
};

struct MappedOut {
    void write(std::string_view part) { text.append(part); }
    MappedText text;
};

struct CountingOut {
    void write(std::string_view part) { count += part.size(); }
    size_t count = 0;
};

}  // namespace

std::string_view XmlElement::name() const { return node_ ? nameOf(node_) : ""; }

bool XmlElement::named(std::string_view wanted) const { return node_ && isNamed(nameOf(node_), wanted); }

std::string XmlElement::text() const {
    std::string result;
    for (const Node part : Node(node_).children()) {
        if (part.type() == pugi::node_pcdata || part.type() == pugi::node_cdata) result += part.value();
    }
    return result;
}

std::optional<std::string_view> XmlElement::attr(std::string_view attribute) const {
    if (!node_) return std::nullopt;
    for (const AttributeStruct* each = firstAttributeOf(node_); each; each = nextAttributeOf(each)) {
        if (isNamed(attributeName(each), attribute)) return attributeValue(each);
    }
    return std::nullopt;
}

std::vector<std::string_view> XmlElement::attrNames() const {
    std::vector<std::string_view> names;
    if (!node_) return names;
    for (const AttributeStruct* each = firstAttributeOf(node_); each; each = nextAttributeOf(each))
        names.emplace_back(attributeName(each));
    return names;
}

// Attributes mostly come in the order asked for, so each is first held against the name after the last one found.
void XmlElement::attrs(std::span<const std::string_view> names,
                       std::span<std::optional<std::string_view>> found) const {
    const size_t count = std::min(names.size(), found.size());
    if (!node_ || count == 0) return;
    size_t missing = count;
    size_t next = 0;
    for (const AttributeStruct* each = firstAttributeOf(node_); each && missing > 0; each = nextAttributeOf(each)) {
        const char* const name = attributeName(each);
        for (size_t tried = 0, index = next; tried < count; ++tried, index = index + 1 == count ? 0 : index + 1) {
            if (!found[index] && isNamed(name, names[index])) {
                found[index] = attributeValue(each);
                --missing;
                next = index + 1 == count ? 0 : index + 1;
                break;
            }
        }
    }
}

XmlElement XmlElement::parent() const {
    if (!node_) return {};
    NodeStruct* const above = parentOf(node_);
    return XmlElement(above && typeOf(above) == pugi::node_element ? above : nullptr);
}

std::vector<XmlElement> XmlElement::kids() const {
    std::vector<XmlElement> elements;
    for (XmlElement kid = firstKid(); kid; kid = kid.nextKid()) elements.push_back(kid);
    return elements;
}

XmlElement XmlElement::child(std::string_view path) const {
    if (!node_) return {};
    // Most paths are one name.
    if (!path.empty() && std::memchr(path.data(), '/', path.size()) == nullptr)
        return XmlElement(childNamed(node_, path));
    NodeStruct* node = node_;
    for (std::string_view step; node && !(step = takeName(path)).empty();) node = childNamed(node, step);
    return XmlElement(node);
}

XmlElement XmlElement::nextSibling(std::string_view name) const {
    if (!node_) return {};
    for (NodeStruct* next = nextSiblingOf(node_); next; next = nextSiblingOf(next)) {
        if (typeOf(next) == pugi::node_element && isNamed(nameOf(next), name)) return XmlElement(next);
    }
    return {};
}

XmlElement XmlElement::firstKid() const { return XmlElement(node_ ? elementFrom(firstChildOf(node_)) : nullptr); }

XmlElement XmlElement::nextKid() const { return XmlElement(node_ ? elementFrom(nextSiblingOf(node_)) : nullptr); }

std::vector<XmlElement> XmlElement::all(std::string_view path) const {
    if (!node_) return {};
    std::vector<XmlElement> reached{*this};
    for (std::string_view step; !(step = takeName(path)).empty();) {
        std::vector<XmlElement> next;
        for (const XmlElement element : reached) {
            for (XmlElement kid = element.firstKid(); kid; kid = kid.nextKid()) {
                if (isNamed(nameOf(kid.node_), step)) next.push_back(kid);
            }
        }
        reached = std::move(next);
    }
    return reached;
}

void XmlElement::walk(void* context, bool (*visit)(void*, XmlElement)) const {
    if (!node_) return;
    NodeStruct* node = firstChildOf(node_);
    while (node) {
        if (typeOf(node) == pugi::node_element && visit(context, XmlElement(node))) {
            if (NodeStruct* below = firstChildOf(node)) {
                node = below;
                continue;
            }
        }
        while (!nextSiblingOf(node)) {
            node = parentOf(node);
            if (node == node_) return;
        }
        node = nextSiblingOf(node);
    }
}

std::vector<XmlElement> XmlElement::iterAll() const {
    std::vector<XmlElement> elements;
    visitBelow(node_, [&](NodeStruct* node, int) { elements.push_back(XmlElement(node)); });
    return elements;
}

std::vector<XmlElement> XmlElement::descendants(std::string_view wanted) const {
    std::vector<XmlElement> elements;
    visitBelow(node_, [&](NodeStruct* node, int) {
        if (isNamed(nameOf(node), wanted)) elements.push_back(XmlElement(node));
    });
    return elements;
}

std::optional<std::string_view> XmlElement::value(std::string_view path) const { return child(path).attr("Value"); }

double XmlElement::dbl(std::string_view path, double fallback) const {
    return parseDouble(value(path).value_or("")).value_or(fallback);
}

bool XmlElement::boolean(std::string_view path, bool fallback) const {
    const auto setting = value(path);
    return setting ? *setting == "true" : fallback;
}

XmlElement XmlElement::setAttr(std::string_view attribute, std::string_view text) const {
    const CName key(attribute);
    Node node(node_);
    pugi::xml_attribute slot = node.attribute(key.c_str());
    if (!slot) slot = node.append_attribute(key.c_str());
    if (isPlainXmlText(text)) {
        slot.set_value(text.data(), text.size());
    } else {
        const std::string safe = xmlSafeText(text);
        slot.set_value(safe.data(), safe.size());
    }
    return *this;
}

void XmlElement::removeAttributes() const { Node(node_).remove_attributes(); }

XmlElement XmlElement::setName(std::string_view name) const {
    Node(node_).set_name(CName(name).c_str());
    return *this;
}

XmlElement XmlElement::setText(std::string_view text) const {
    Node(node_).text().set(xmlSafeText(text).c_str());
    return *this;
}

XmlElement XmlElement::append(std::string_view childName) const {
    return XmlElement(Node(node_).append_child(CName(childName).c_str()).internal_object());
}

XmlElement XmlElement::insertBefore(std::string_view childName, XmlElement sibling) const {
    if (!sibling) return append(childName);
    const CName name(childName);
    return XmlElement(Node(node_).insert_child_before(name.c_str(), Node(sibling.node_)).internal_object());
}

XmlElement XmlElement::appendCopy(XmlElement original) const {
    return XmlElement(Node(node_).append_copy(Node(original.node_)).internal_object());
}

XmlElement XmlElement::insertCopyBefore(XmlElement original, XmlElement sibling) const {
    if (!sibling) return appendCopy(original);
    return XmlElement(Node(node_).insert_copy_before(Node(original.node_), Node(sibling.node_)).internal_object());
}

void XmlElement::appendPrinted(std::string_view lines) const {
    if (lines.empty() || !node_) return;
    if (lines.find(printedEnd) != std::string_view::npos) throw std::invalid_argument("printed elements hold \"?>\"");
    Node instruction = Node(node_).append_child(pugi::node_pi);
    instruction.set_name(printedMark().c_str());
    instruction.set_value(lines.data(), lines.size());
}

void XmlElement::removeChildren() const { Node(node_).remove_children(); }

void XmlElement::remove() const { Node(node_).parent().remove_child(Node(node_)); }

void XmlElement::serialiseInto(std::string& text, const char* indent, size_t depth) const {
    Splicer<TextOut> sink;
    sink.out.text = std::move(text);
    Node(node_).print(sink, indent, pugi::format_indent, pugi::encoding_utf8, static_cast<unsigned>(depth));
    sink.finish();
    text = std::move(sink.out.text);
}

XmlDocument::XmlDocument() {
    // Before any document takes memory, as each gives it back to where it came from.
    static const bool pagesFromBlocks =
        (pugi::set_memory_management_functions(PageBlocks::allocate, PageBlocks::deallocate), true);
    (void)pagesFromBlocks;
    static const bool readable = layoutMatches();
    if (!readable) throw std::logic_error("the XML library lays out its trees otherwise than they are read here");
    document_ = std::make_unique<pugi::xml_document>();
}

XmlDocument::XmlDocument(std::string_view rootName) : XmlDocument() {
    document_->append_child(std::string(rootName).c_str());
}

XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;
XmlDocument::~XmlDocument() = default;

namespace {

// The bytes of eight that are `byte`: their top bits are set in the mask, and no others.
uint64_t bytesEqual(uint64_t word, uint8_t byte) {
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7F;
    const uint64_t differ = word ^ (0x0101010101010101 * byte);
    return ~(((differ & low7) + low7) | differ | low7);
}

// Checked before parsing, since parsing a tiny element takes some eighty bytes: each element and attribute needs a
// "<" or a "=" of its own, so their count bounds what the parser makes. Each also takes three bytes at least ("<a>",
// "a=''"), so a document short enough cannot hold too many and is not counted; a longer one is counted eight bytes at
// a time.
void checkNodes(ByteView bytes) {
    if (static_cast<int64_t>(bytes.size() / 3) < Limits::xmlNodes) return;
    int64_t marks = 0;
    size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at, 8);
        marks += std::popcount(bytesEqual(word, '<') | bytesEqual(word, '='));
    }
    marks += std::ranges::count_if(bytes.subspan(at), [](uint8_t byte) { return byte == '<' || byte == '='; });
    checkLimit(static_cast<double>(marks), Limits::xmlNodes, "XML elements and attributes");
}

}  // namespace

XmlDocument XmlDocument::parse(DecodedBytes bytes) {
    checkNodes(bytes);
    XmlDocument parsed;
    parsed.source_ = std::move(bytes);
    const auto result = parsed.document_->load_buffer_inplace(parsed.source_.data(), parsed.source_.size());
    if (!result)
        throw ConversionError(fmt::format("not valid XML: {} at byte {}", result.description(), result.offset));
    int deepest = 0;
    visitBelow(parsed.document_->internal_object(),
               [&](NodeStruct*, int depth) { deepest = std::max(deepest, depth); });
    checkLimit(deepest, Limits::nestingDepth, "levels of XML elements");
    return parsed;
}

XmlElement XmlDocument::root() const { return XmlElement(document_->document_element().internal_object()); }

namespace {

constexpr size_t mappedTextBytes = Limits::inflatedDocumentBytes;

const char* declaration(bool standalone) {
    return standalone ? "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
}

}  // namespace

MappedText::MappedText() = default;

MappedText::MappedText(MappedText&& other) noexcept
    : start_(std::exchange(other.start_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

MappedText::~MappedText() {
    if (start_) munmap(start_, capacity_);
}

void MappedText::append(std::string_view part) {
    if (part.size() > mappedTextBytes - size_)
        throw ConversionError(fmt::format("the document would be larger than {} MiB", mappedTextBytes >> 20));
    if (size_ + part.size() > capacity_) {
        size_t grown = std::max(capacity_ * 2, size_t{1} << 20);
        while (grown < size_ + part.size()) grown *= 2;
        void* mapped = start_ ? mremap(start_, capacity_, grown, MREMAP_MAYMOVE)
                              : mmap(nullptr, grown, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) throw std::bad_alloc();
        start_ = static_cast<char*>(mapped);
        capacity_ = grown;
    }
    std::memcpy(start_ + size_, part.data(), part.size());
    size_ += part.size();
}

MappedText XmlDocument::serialiseMapped(const char* indent, bool standalone) const {
    Splicer<MappedOut> sink;
    sink.out.text.append(declaration(standalone));
    document_->save(sink, indent, pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    sink.finish();
    return std::move(sink.out.text);
}

std::string XmlDocument::serialise(const char* indent, bool standalone) const {
    Splicer<TextOut> sink;
    sink.out.text = declaration(standalone);
    const unsigned flags = pugi::format_indent | pugi::format_no_declaration;
    // Measured first, so that a long text is made in one piece: growing it by doubling leaves behind freed pieces
    // that together weigh more than the text.
    Splicer<CountingOut> counter;
    document_->save(counter, indent, flags, pugi::encoding_utf8);
    counter.finish();
    sink.out.text.reserve(sink.out.text.size() + counter.out.count);
    document_->save(sink, indent, flags, pugi::encoding_utf8);
    sink.finish();
    return std::move(sink.out.text);
}

}  // namespace trell

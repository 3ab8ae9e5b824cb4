#include "platform/Xml.h"

#include <fmt/core.h>
#include <pugixml.hpp>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "base/ConversionError.h"
#include "base/Limits.h"
#include "base/NumberText.h"
#include "base/Text.h"
#include "platform/Environment.h"
#include "platform/Random.h"
#include "platform/TextEncoding.h"
#include "platform/XmlNodes.h"
#include "platform/XmlPages.h"

namespace trell {
namespace {

using Node = pugi::xml_node;

using namespace XmlNodes;

// Takes the first name off a path. Empty when there is none left.
std::string_view takeName(std::string_view& path) {
    while (path.starts_with('/')) path.remove_prefix(1);
    const std::string_view name = path.substr(0, path.find('/'));
    path.remove_prefix(name.size());
    return name;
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

// Counted first: following the list twice costs less than growing a vector along it.
std::vector<XmlElement> XmlElement::kids() const {
    size_t count = 0;
    for (XmlElement kid = firstKid(); kid; kid = kid.nextKid()) ++count;
    std::vector<XmlElement> elements;
    elements.reserve(count);
    for (XmlElement kid = firstKid(); kid; kid = kid.nextKid()) elements.push_back(kid);
    return elements;
}

XmlElement XmlElement::firstChildNamed(std::string_view name) const {
    return XmlElement(node_ ? childNamed(node_, name) : nullptr);
}

namespace {

// The length of the path's first step when the stored name is that step; none otherwise. A byte of the stored name is
// read only when those before it matched bytes of the step, which hold no zero.
inline size_t stepNamed(const char* stored, std::string_view path) {
    size_t at = 0;
    for (; at < path.size() && path[at] != '/'; ++at) {
        if (stored[at] != path[at] || path[at] == '\0') return std::string_view::npos;
    }
    return stored[at] == '\0' ? at : std::string_view::npos;
}

}  // namespace

// Each step is told as the names of the children are compared, without a search for the "/" that ends it first.
XmlElement XmlElement::childAlong(std::string_view path) const {
    NodeStruct* node = node_;
    for (size_t at = 0; node;) {
        while (at < path.size() && path[at] == '/') ++at;
        if (at == path.size()) break;
        const std::string_view rest = path.substr(at);
        NodeStruct* kid = firstChildOf(node);
        size_t step = std::string_view::npos;
        // Most names differ from the step's in their first byte, which is all that is looked at of them.
        for (; kid; kid = nextSiblingOf(kid)) {
            const char* const name = nameOf(kid);
            if (*name == rest.front() && isElement(kid) && (step = stepNamed(name, rest)) != std::string_view::npos)
                break;
        }
        if (!kid) return {};
        node = kid;
        at += step;
    }
    return XmlElement(node);
}

XmlChildIndex::XmlChildIndex(XmlElement parent) : parent_(parent) {
    NodeStruct* const first = parent ? firstChildOf(parent.node_) : nullptr;
    if (!first) return;
    size_t count = 0;
    for (const NodeStruct* kid = first; kid; kid = nextSiblingOf(kid)) count += isElement(kid);
    entries_.reserve(count);
    // From the last child back, each goes in front of the others of its bucket: each bucket then lists its children
    // in document order.
    for (NodeStruct* kid = previousSiblingCyclicOf(first);; kid = previousSiblingCyclicOf(kid)) {
        if (isElement(kid)) {
            const char* const name = nameOf(kid);
            const size_t bucket = bucketOf(name[0], name[0] == '\0' ? '\0' : name[1]);
            entries_.push_back({kid, first_[bucket]});
            first_[bucket] = static_cast<uint32_t>(entries_.size());
        }
        if (kid == first) break;
    }
}

// Most paths are one name: the first step is told as the names of its bucket are compared, without a search for the
// "/" that would end it first.
XmlElement XmlChildIndex::child(std::string_view path) const {
    if (path.empty() || path.front() == '/') return parent_.child(path);
    const char second = path.size() > 1 && path[1] != '/' ? path[1] : '\0';
    for (uint32_t at = first_[bucketOf(path[0], second)]; at; at = entries_[at - 1].next) {
        const size_t step = stepNamed(nameOf(entries_[at - 1].node), path);
        if (step == std::string_view::npos) continue;
        const XmlElement found(entries_[at - 1].node);
        return step == path.size() ? found : found.child(path.substr(step));
    }
    return {};
}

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

// Each child of the step's name in turn, and what lies along the rest of the path below it: the order of `all`.
void XmlElement::along(std::string_view path, void* context, void (*visit)(void*, XmlElement)) const {
    if (!node_) return;
    const std::string_view step = takeName(path);
    if (step.empty()) return visit(context, *this);
    for (NodeStruct* kid = firstChildOf(node_); kid; kid = nextSiblingOf(kid)) {
        if (isElementNamed(kid, step)) XmlElement(kid).along(path, context, visit);
    }
}

std::vector<XmlElement> XmlElement::iterAll() const {
    std::vector<XmlElement> elements;
    visitBelow(node_, [&](NodeStruct* node, int) { elements.push_back(XmlElement(node)); });
    return elements;
}

// Most names differ from the wanted one in their first byte, which is all that is looked at of them.
std::vector<XmlElement> XmlElement::descendants(std::string_view wanted) const {
    std::vector<XmlElement> elements;
    if (wanted.empty()) return elements;
    const char first = wanted.front();
    visitNodesBelowWhere(node_, [&](NodeStruct* node) {
        const char* const name = fieldAt<const char*>(node, offsetof(NodeFields, name));
        if (name && *name == first && isNamed(name, wanted) && isElement(node)) elements.push_back(XmlElement(node));
        return true;
    });
    return elements;
}

double XmlElement::dbl(std::string_view path, double fallback) const {
    return parseDouble(value(path).value_or("")).value_or(fallback);
}

bool XmlElement::boolean(std::string_view path, bool fallback) const {
    const auto setting = value(path);
    return setting ? *setting == "true" : fallback;
}

XmlElement XmlElement::setAttr(std::string_view attribute, std::string_view text) const {
    // Found as the readers find it, without a copy of the name; only a new attribute needs one.
    pugi::xml_attribute slot;
    for (AttributeStruct* each = node_ ? firstAttributeOf(node_) : nullptr; each && !slot; each = nextAttributeOf(each))
        if (isNamed(attributeName(each), attribute)) slot = pugi::xml_attribute(each);
    if (!slot) slot = Node(node_).append_attribute(CName(attribute).c_str());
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
        (pugi::set_memory_management_functions(XmlPages::allocate, XmlPages::deallocate), true);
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

// The nodes that a document of so many bytes may hold, so that it takes no more than its share of the memory parsed.
int64_t xmlNodeLimit(int64_t documentBytes) {
    const int64_t room = std::min(Limits::parsedXmlBytes, usableMemoryBytes() / 2);
    return std::max<int64_t>(0, room - documentBytes) / Limits::parsedXmlNodeBytes;
}

bool isXmlSpace(char byte) { return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r'; }

// What the parser makes of a text, at the most: each element and each attribute needs a "<" or a "=" of its own, and
// each text starts past a ">" and the white space after it (a text of nothing but white space makes no node), or at
// the document's start. The marks are counted eight bytes at a time.
int64_t nodesAtMost(std::string_view text) {
    int64_t marks = 1;
    size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        uint64_t word = 0;
        std::memcpy(&word, text.data() + at, 8);
        marks += std::popcount(bytesEqual(word, '<') | bytesEqual(word, '='));
    }
    marks += std::ranges::count_if(text.substr(at), [](char byte) { return byte == '<' || byte == '='; });
    for (size_t end = text.find('>'); end != std::string_view::npos; end = text.find('>', end)) {
        ++end;
        while (end < text.size() && isXmlSpace(text[end])) ++end;
        if (end < text.size() && text[end] != '<') ++marks;
    }
    return marks;
}

// Checked before parsing, since parsing a tiny element or text takes some eighty bytes. Every node takes a byte of the
// text at least, so a document no longer than the limit cannot reach it and is not counted.
void checkNodes(ByteView bytes) {
    const int64_t limit = xmlNodeLimit(std::ssize(bytes));
    if (std::ssize(bytes) < limit) return;
    refuseBeyond(static_cast<double>(nodesAtMost(asText(bytes))), limit, "XML elements, attributes and texts");
}

// How many levels of nodes lie below `top`: those of its elements, or one more where the deepest of them hold text or
// the like. Counted where the walk steps down rather than at each node; `holder(node)` sees each node that holds
// others as the walk steps down to them, in document order.
template <class Holder>
int nodeLevels(const NodeStruct* top, Holder holder) {
    NodeStruct* node = firstChildOf(top);
    if (!node) return 0;
    int depth = 1;
    int deepest = depth;
    for (;;) {
        if (NodeStruct* const below = firstChildOf(node)) {
            holder(node);
            node = below;
            deepest = std::max(deepest, ++depth);
            continue;
        }
        NodeStruct* next;
        while (!(next = nextSiblingOf(node))) {
            node = parentOf(node);
            if (node == top) return deepest;
            --depth;
        }
        node = next;
    }
}

// The levels of nodes bound those of elements, and are cheaper to count: the elements are told apart only in a
// document that goes deeper than the limit.
void checkDepth(const NodeStruct* document, int levels) {
    if (levels <= Limits::nestingDepth) return;
    int deepest = 0;
    visitBelow(document, [&](NodeStruct*, int depth) { deepest = std::max(deepest, depth); });
    checkLimit(deepest, Limits::nestingDepth, "levels of XML elements");
}

// Apart from the walk, which asks it of few of its nodes.
[[gnu::noinline]] void keepNamed(NodeStruct* node, std::string_view name, std::vector<NodeStruct*>& kept) {
    if (isNamed(nameOf(node), name)) kept.push_back(node);
}

// The charset that a document's declaration names, where it is not a form of Unicode, which the parser reads itself.
std::optional<std::string> declaredCharset(ByteView bytes) {
    const std::string_view start = asText(bytes.first(std::min<size_t>(bytes.size(), 256)));
    if (!start.starts_with("<?xml")) return std::nullopt;
    std::string_view declaration = start.substr(0, start.find("?>"));
    const size_t named = declaration.find("encoding");
    if (named == std::string_view::npos) return std::nullopt;
    declaration.remove_prefix(named + std::string_view("encoding").size());
    const size_t quote = declaration.find_first_of("\"'");
    if (quote == std::string_view::npos) return std::nullopt;
    declaration.remove_prefix(quote + 1);
    const std::string charset(declaration.substr(0, declaration.find_first_of("\"'")));
    if (lowerASCII(charset).starts_with("utf") || lowerASCII(charset).starts_with("ucs")) return std::nullopt;
    return charset;
}

// A document in UTF-16 or UTF-32, told as the parser tells it: by its byte-order mark, or by how its first "<" and
// the byte after it are written. The parser would make a UTF-8 copy of its own, unbounded and uncounted.
std::optional<std::string> wideCharset(ByteView bytes) {
    constexpr std::pair<std::string_view, const char*> starts[] = {
        {{"\x00\x00\xFE\xFF", 4}, "UTF-32BE"}, {{"\xFF\xFE\x00\x00", 4}, "UTF-32LE"},
        {{"\x00\x00\x00\x3C", 4}, "UTF-32BE"}, {{"\x3C\x00\x00\x00", 4}, "UTF-32LE"},
        {{"\xFE\xFF", 2}, "UTF-16BE"},         {{"\xFF\xFE", 2}, "UTF-16LE"},
        {{"\x00\x3C\x00\x3F", 4}, "UTF-16BE"}, {{"\x3C\x00\x3F\x00", 4}, "UTF-16LE"},
    };
    for (const auto& [start, charset] : starts)
        if (asText(bytes).starts_with(start)) return charset;
    return std::nullopt;
}

}  // namespace

XmlDocument XmlDocument::parse(DecodedBytes bytes, std::string_view gather) {
    XmlDocument parsed;
    pugi::xml_encoding encoding = pugi::encoding_auto;
    std::optional<std::string> charset = wideCharset(bytes);
    if (!charset) charset = declaredCharset(bytes);
    if (charset) {
        if (auto decoded = decodeAs(asText(bytes), *charset, Limits::inflatedDocumentBytes)) {
            bytes = std::move(*decoded);
            encoding = pugi::encoding_utf8;
        }
    }
    checkNodes(bytes);
    parsed.source_ = std::move(bytes);
    const auto result = parsed.document_->load_buffer_inplace(parsed.source_.data(), parsed.source_.size(),
                                                              pugi::parse_default, encoding);
    if (!result)
        throw ConversionError(fmt::format("not valid XML: {} at byte {}", result.description(), result.offset));
    const NodeStruct* const top = parsed.document_->internal_object();
    if (gather.empty()) {
        checkDepth(top, nodeLevels(top, [](NodeStruct*) {}));
        return parsed;
    }
    // Only a node that holds others can be an element that does. Most are told by the first two bytes of their names
    // (a name of one byte has its zero for the second), each read only where those before it matched and so were not
    // its zero.
    const char first = gather[0];
    const char second = gather.size() > 1 ? gather[1] : '\0';
    std::vector<NodeStruct*> kept;
    const int levels = nodeLevels(top, [&](NodeStruct* node) {
        const char* const name = nameOf(node);
        if (name[0] == first && name[1] == second) keepNamed(node, gather, kept);
    });
    checkDepth(top, levels);
    parsed.gathered_.reserve(kept.size());
    for (NodeStruct* const node : kept) parsed.gathered_.push_back(XmlElement(node));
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

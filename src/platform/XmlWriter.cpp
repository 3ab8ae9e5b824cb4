#include "platform/XmlWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "base/Text.h"

namespace trell {

namespace {

// The escape of a character that an attribute's value cannot hold as it is, or null.
constexpr const char* escapeOf(char c) {
    switch (c) {
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '"': return "&quot;";
        case '\t': return "&#09;";
        case '\n': return "&#10;";
        case '\r': return "&#13;";
        default: return nullptr;
    }
}

// A text that XML 1.0 takes as it stands. Most texts need no escape and are appended in one piece.
void appendEscapedSafe(std::string& text, std::string_view safe) {
    size_t plain = 0;
    for (size_t at = 0; at < safe.size(); ++at) {
        const char* escape = escapeOf(safe[at]);
        if (!escape) continue;
        text.append(safe.substr(plain, at - plain));
        text += escape;
        plain = at + 1;
    }
    text.append(safe.substr(plain));
}

// Copies a short text, nearly always a name or a number of a few bytes, in a few moves rather than a call into the
// library.
[[gnu::always_inline]] inline void copyShort(char* to, std::string_view from) {
    const size_t size = from.size();
    const char* source = from.data();
    if (size >= 8 && size <= 16) {
        uint64_t head = 0, tail = 0;
        std::memcpy(&head, source, 8);
        std::memcpy(&tail, source + size - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + size - 8, &tail, 8);
    } else if (size >= 4 && size < 8) {
        uint32_t head = 0, tail = 0;
        std::memcpy(&head, source, 4);
        std::memcpy(&tail, source + size - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + size - 4, &tail, 4);
    } else if (size < 4) {
        for (size_t at = 0; at < size; ++at) to[at] = source[at];
    } else {
        std::memcpy(to, source, size);
    }
}

// Whether any of eight bytes is below `least` (at most 0x80), whatever the bytes.
constexpr uint64_t eachByte = 0x0101010101010101;
constexpr uint64_t topBits = 0x8080808080808080;
constexpr bool someBelow(uint64_t word, uint8_t least) { return ((word - eachByte * least) & ~word & topBits) != 0; }
constexpr bool someEqual(uint64_t word, char c) { return someBelow(word ^ (eachByte * static_cast<uint8_t>(c)), 1); }

// Eight bytes at a time: none beyond ASCII, none a control character, none that needs an escape.
constexpr bool isPlainWord(uint64_t word) {
    return (word & topBits) == 0 && !someBelow(word, 0x20) && !someEqual(word, '&') && !someEqual(word, '<') &&
           !someEqual(word, '"');
}

// A value is held as it stands when it has no byte that needs an escape, nor a control character or a byte of a
// character beyond ASCII, which may not be one that XML 1.0 takes.
[[gnu::always_inline]] inline bool isPlain(std::string_view value) {
    const char* bytes = value.data();
    const size_t size = value.size();
    uint64_t word = 0;
    if (size >= 8) {
        for (size_t at = 0; at + 8 < size; at += 8) {
            std::memcpy(&word, bytes + at, 8);
            if (!isPlainWord(word)) return false;
        }
        std::memcpy(&word, bytes + size - 8, 8);  // the last eight, some of them looked at already
    } else if (size >= 4) {
        uint32_t head = 0, tail = 0;
        std::memcpy(&head, bytes, 4);
        std::memcpy(&tail, bytes + size - 4, 4);
        word = head | uint64_t{tail} << 32;
    } else {
        word = eachByte * 'a';  // a plain byte in every place the value does not fill
        for (size_t at = 0; at < size; ++at) word = word << 8 | static_cast<uint8_t>(bytes[at]);
    }
    return isPlainWord(word);
}

// An attribute's value as a document writes it: made fit for XML 1.0, with &, <, ", tab, line feed and carriage
// return escaped.
void appendEscaped(std::string& text, std::string_view value) {
    if (isPlainXmlText(value)) {
        appendEscapedSafe(text, value);
    } else {
        appendEscapedSafe(text, xmlSafeText(value));
    }
}

}  // namespace

XmlWriter::Element::Element(XmlWriter& writer, std::string_view name)
    : writer_(writer), depth_(writer.open_.size() + 1), unwinding_(std::uncaught_exceptions()) {
    writer_.start(name);
}

XmlWriter::Element::~Element() {
    if (std::uncaught_exceptions() == unwinding_) writer_.end();
}

const XmlWriter::Element& XmlWriter::Element::attr(std::string_view name, std::string_view value) const {
    writer_.checkInStartTag(depth_);
    writer_.putAttr(name, value);
    return *this;
}

const XmlWriter::Element& XmlWriter::Element::attr(std::string_view name, int64_t value) const {
    writer_.checkInStartTag(depth_);
    std::array<char, 24> digits;
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    writer_.putMadeAttr(name, std::string_view(digits.data(), written.ptr));
    return *this;
}

XmlWriter::XmlWriter(std::string indent, bool standalone, Sink sink)
    : indent_(std::move(indent)), sink_(std::move(sink)) {
    put(standalone ? "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                   : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
}

void XmlWriter::leaf(std::string_view name,
                     std::initializer_list<std::pair<std::string_view, std::string_view>> attributes) {
    endStartTag();
    indent(open_.size());
    // Nearly always numbers and names: the whole element is then made in one piece.
    size_t size = name.size() + 1 + 4;
    bool plain = true;
    for (const auto& [attribute, value] : attributes) {
        size += attribute.size() + value.size() + 4;
        plain = plain && isPlain(value);
    }
    if (!plain) {
        put("<");
        put(name);
        for (const auto& [attribute, value] : attributes) putAttr(attribute, value);
        put(" />\n");
        return;
    }
    char* at = room(size);
    *at++ = '<';
    copyShort(at, name);
    at += name.size();
    for (const auto& [attribute, value] : attributes) {
        *at++ = ' ';
        copyShort(at, attribute);
        at += attribute.size();
        *at++ = '=';
        *at++ = '"';
        copyShort(at, value);
        at += value.size();
        *at++ = '"';
    }
    std::memcpy(at, " />\n", 4);
}

void XmlWriter::madeLeaf(std::string_view element) {
    madeLeaf(element.size(), [&](char* at) {
        std::memcpy(at, element.data(), element.size());
        return at + element.size();
    });
}

void XmlWriter::copy(XmlElement element) {
    endStartTag();
    std::string part;
    element.serialiseInto(part, indent_.c_str(), open_.size());
    put(part);
}

XmlText XmlWriter::finish() && {
    if (!open_.empty()) throw std::logic_error("an XML document finished with elements open");
    if (sink_.take) {
        handOn();
        return {};
    }
    text_.resize(used_);
    return std::move(text_);
}

void XmlWriter::checkInStartTag(size_t depth) const {
    if (open_.size() != depth || !inStartTag_) throw std::logic_error("an XML attribute after the element's children");
}

void XmlWriter::grow(size_t bytes) {
    // All before `used_` is written through: what a caller fills comes after it.
    if (sink_.take) {
        handOn();
        text_.resize(std::max({bytes, sink_.pieceBytes, text_.capacity()}));
        return;
    }
    constexpr size_t least = 4096;
    text_.resize(std::max({used_ + bytes, text_.capacity(), 2 * text_.size(), least}));
}

void XmlWriter::handOn() {
    text_.resize(used_);
    used_ = 0;
    if (!text_.empty()) sink_.take(text_);
    text_.clear();
}

void XmlWriter::put(std::string_view part) { copyShort(room(part.size()), part); }

void XmlWriter::putAttr(std::string_view name, std::string_view value) {
    if (isPlain(value)) return putMadeAttr(name, value);
    std::string made;
    appendEscaped(made, value);
    putMadeAttr(name, made);
}

void XmlWriter::putMadeAttr(std::string_view name, std::string_view value) {
    char* at = room(name.size() + value.size() + 4);
    *at++ = ' ';
    copyShort(at, name);
    at += name.size();
    *at++ = '=';
    *at++ = '"';
    copyShort(at, value);
    at[value.size()] = '"';
}

void XmlWriter::start(std::string_view name) {
    endStartTag();
    indent(open_.size());
    char* at = room(name.size() + 1);
    *at = '<';
    copyShort(at + 1, name);
    open_.emplace_back(name);
    inStartTag_ = true;
}

void XmlWriter::end() {
    if (inStartTag_) {
        put(" />\n");
        inStartTag_ = false;
    } else {
        indent(open_.size() - 1);
        const std::string& name = open_.back();
        char* at = room(name.size() + 4);
        at[0] = '<';
        at[1] = '/';
        copyShort(at + 2, name);
        at[name.size() + 2] = '>';
        at[name.size() + 3] = '\n';
    }
    open_.pop_back();
}

void XmlWriter::deepenIndents(size_t size) {
    while (indents_.size() < size) indents_ += indent_;
}

}  // namespace trell

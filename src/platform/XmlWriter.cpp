#include "platform/XmlWriter.h"

#include <array>
#include <exception>
#include <stdexcept>

#include "base/Text.h"
#include "platform/HugePages.h"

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

// The bytes that a value holds as they are: not those that need an escape, nor a control character or a byte of a
// character beyond ASCII, which may not be one that XML 1.0 takes.
constexpr auto plainBytes = [] {
    std::array<bool, 256> plain{};
    for (int byte = 0x20; byte < 0x80; ++byte) plain[static_cast<size_t>(byte)] = !escapeOf(static_cast<char>(byte));
    return plain;
}();

}  // namespace

// Most values are numbers and names, which are appended as they are after one look at each byte.
void appendEscaped(std::string& text, std::string_view value) {
    for (const char c : value) {
        if (plainBytes[static_cast<unsigned char>(c)]) continue;
        return isPlainXmlText(value) ? appendEscapedSafe(text, value) : appendEscapedSafe(text, xmlSafeText(value));
    }
    text.append(value);
}

XmlWriter::Element::Element(XmlWriter& writer, std::string_view name)
    : writer_(writer), depth_(writer.open_.size() + 1), unwinding_(std::uncaught_exceptions()) {
    writer_.start(name);
}

XmlWriter::Element::~Element() {
    if (std::uncaught_exceptions() == unwinding_) writer_.end();
}

const XmlWriter::Element& XmlWriter::Element::attr(std::string_view name, std::string_view value) const {
    if (writer_.open_.size() != depth_ || !writer_.inStartTag_)
        throw std::logic_error("an XML attribute after the element's children");
    std::string& text = writer_.text_;
    text += ' ';
    text += name;
    text += "=\"";
    appendEscaped(text, value);
    text += '"';
    return *this;
}

XmlWriter::XmlWriter(std::string indent, bool standalone) : indent_(std::move(indent)) {
    text_ = standalone ? "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                       : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
}

void XmlWriter::reserve(size_t bytes) {
    text_.reserve(bytes);
    // A long document is written through from start to end.
    preferHugePages(text_.data(), text_.capacity());
}

void XmlWriter::copy(XmlElement element) {
    endStartTag();
    element.serialiseInto(text_, indent_.c_str(), open_.size());
}

std::string XmlWriter::finish() && {
    if (!open_.empty()) throw std::logic_error("an XML document finished with elements open");
    return std::move(text_);
}

void XmlWriter::start(std::string_view name) {
    endStartTag();
    indent(open_.size());
    text_ += '<';
    text_ += name;
    open_.emplace_back(name);
    inStartTag_ = true;
}

void XmlWriter::end() {
    if (inStartTag_) {
        text_ += " />\n";
        inStartTag_ = false;
    } else {
        indent(open_.size() - 1);
        text_ += "</";
        text_ += open_.back();
        text_ += ">\n";
    }
    open_.pop_back();
}

void XmlWriter::endStartTag() {
    if (!inStartTag_) return;
    text_ += ">\n";
    inStartTag_ = false;
}

void XmlWriter::indent(size_t depth) {
    for (size_t level = 0; level < depth; ++level) text_ += indent_;
}

}  // namespace trell

// Writing an XML document as text while it is made, for documents too large to build as a tree first. The text is
// laid out as XmlDocument::serialise lays out a tree, so that the two can be mixed and give the same bytes.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Bytes.h"
#include "platform/Xml.h"

namespace trell {

// A written document's text. Its room is not cleared before it is written.
using XmlText = UnclearedText;

inline std::string_view textOf(const XmlText& text) { return {text.data(), text.size()}; }

// A literal put into an element being made in place (see `XmlWriter::madeLeaf`), from `to`; returns its end.
template <size_t size>
char* putLiteral(char* to, const char (&text)[size]) {
    std::memcpy(to, text, size - 1);
    return to + size - 1;
}

class XmlWriter {
public:
    // One element being written, from its start tag until the handle goes. Its attributes come before its children;
    // an element without children ends its start tag. Handles end in the reverse order of their making.
    class Element {
    public:
        // A child of the innermost open element.
        Element(XmlWriter& writer, std::string_view name);
        Element(const Element&) = delete;
        Element& operator=(const Element&) = delete;
        // Left alone while an exception unwinds: the document is then abandoned.
        ~Element();

        // In the order given. Throws std::logic_error once the element has children.
        const Element& attr(std::string_view name, std::string_view value) const;
        // A whole number, in decimal.
        const Element& attr(std::string_view name, int64_t value) const;

    private:
        XmlWriter& writer_;
        size_t depth_;
        int unwinding_;
    };

    // Takes the text a piece of about `pieceBytes` at a time as it is written, so that a long document is never held
    // whole: `take` is given what has been written since the last time, takes it all, and leaves the text empty, with
    // the room that is to be written on next.
    struct Sink {
        std::function<void(XmlText& text)> take;
        size_t pieceBytes;
    };

    // Each level of elements is indented by `indent`; `standalone` goes into the declaration.
    XmlWriter(std::string indent, bool standalone, Sink sink = {});

    // `xml.element("Note").attr("time", "0");` writes one element, ended with the statement.
    Element element(std::string_view name) { return Element(*this, name); }
    // An element without children, as a child of the innermost open element, with its attributes in the order given:
    // `xml.leaf("Note", {{"time", "0"}, {"key", "60"}});`.
    void leaf(std::string_view name, std::initializer_list<std::pair<std::string_view, std::string_view>> attributes);
    // The same, made whole by the caller: its text from "<" to the closing " />", whose values must need no escape
    // (numbers, for instance). Made so, an element of many numbers costs little more than their text.
    void madeLeaf(std::string_view element);
    // The same, written by `make(char* at)` straight into the document: it writes at most `most` bytes from `at` and
    // returns where the element ends.
    template <class Make>
    void madeLeaf(size_t most, Make&& make) {
        endStartTag();
        indent(open_.size());
        char* const at = room(most + 1);
        char* const end = make(at);
        *end = '\n';
        used_ -= static_cast<size_t>(at + most - end);
    }
    // Such elements, one for each of `items` (a sized range), the one of `item` written by `make(char* at, item)`. The
    // indent and the room are settled for many elements at once, which matters where they are a song's notes.
    template <class Items, class Make>
    void madeLeaves(const Items& items, size_t most, Make&& make) {
        if (std::empty(items)) return;
        endStartTag();
        const size_t indentSize = open_.size() * indent_.size();
        // The indent is copied sixteen bytes at a time, over room that the element then fills.
        const size_t indentRoom = (indentSize + 15) / 16 * 16;
        if (indents_.size() < indentRoom) deepenIndents(indentRoom);
        const size_t line = indentRoom + most + 1;
        auto item = std::begin(items);
        for (size_t left = std::size(items); left > 0;) {
            // As many as the room holds: the text grows only where one more would not fit, as it would for one.
            const size_t count = std::clamp((text_.size() - used_) / line, size_t{1}, std::min(left, leavesAtOnce));
            char* const begin = room(count * line);
            char* at = begin;
            for (size_t made = 0; made < count; ++made, ++item) {
                // Most documents indent their leaves by sixteen bytes at most, copied in one step.
                if (indentRoom == 16) {
                    std::memcpy(at, indents_.data(), 16);
                } else {
                    for (size_t part = 0; part < indentSize; part += 16)
                        std::memcpy(at + part, indents_.data() + part, 16);
                }
                at = make(at + indentSize, *item);
                *at++ = '\n';
            }
            used_ -= static_cast<size_t>(begin + count * line - at);
            left -= count;
        }
    }
    // An element built as a tree, with everything below it, as a child of the innermost open element.
    void copy(XmlElement element);
    // The document, or with a sink none: the sink has been given all of it. Every element must have ended.
    XmlText finish() &&;

private:
    static constexpr size_t leavesAtOnce = 64;

    void start(std::string_view name);
    void end();
    void endStartTag() {
        if (!inStartTag_) return;
        std::memcpy(room(2), ">\n", 2);
        inStartTag_ = false;
    }
    void indent(size_t depth) {
        const size_t size = depth * indent_.size();
        if (indents_.size() < size) deepenIndents(size);
        std::memcpy(room(size), indents_.data(), size);
    }
    void deepenIndents(size_t size);
    void put(std::string_view part);
    void putAttr(std::string_view name, std::string_view value);
    // A value made fit for XML already.
    void putMadeAttr(std::string_view name, std::string_view value);
    void checkInStartTag(size_t depth) const;
    void grow(size_t bytes);
    // Gives the sink what is written.
    void handOn();

    // Room for so many bytes at the end of the document, which the caller fills.
    char* room(size_t bytes) {
        if (text_.size() - used_ < bytes) grow(bytes);
        char* at = text_.data() + used_;
        used_ += bytes;
        return at;
    }

    XmlText text_;  // the document is its first `used_` bytes; the rest is room
    size_t used_ = 0;
    std::string indent_;
    std::string indents_;            // `indent_` over and over, as deep as the document has gone
    std::vector<std::string> open_;  // names of the elements not ended, outermost first
    bool inStartTag_ = false;        // of the innermost open element
    Sink sink_;
};

}  // namespace trell

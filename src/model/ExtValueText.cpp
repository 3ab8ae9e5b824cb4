// The JSON text of an ExtValue, out and in.

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "base/Bytes.h"
#include "base/ConversionError.h"
#include "base/Limits.h"
#include "base/NumberText.h"
#include "base/Text.h"
#include "model/ExtValue.h"

namespace trell {
namespace {

// The characters with a short escape, and at the same index the letter that stands for each.
constexpr std::string_view escapedCharacters = "\b\t\n\f\r\"\\";
constexpr std::string_view escapeLetters = "btnfr\"\\";

// A UTF-16 pair is a high half from 0xD800 and a low half from 0xDC00, with ten bits of the scalar
// in each.
constexpr char32_t highSurrogates = 0xD800;
constexpr char32_t lowSurrogates = 0xDC00;
constexpr char32_t pastSurrogates = 0xE000;
constexpr char32_t pastBasicPlane = 0x10000;

void writeScalar(char32_t scalar, std::string& out) {
    const auto writeEscape = [&](uint32_t unit) { out += fmt::format("\\u{:04x}", unit); };
    // The bound comes before the cast, which would fold larger scalars onto ASCII: U+0122 would
    // become a quote.
    const size_t shortEscape = scalar < 127 ? escapedCharacters.find(static_cast<char>(scalar)) : std::string::npos;
    if (shortEscape != std::string::npos) {
        out += {'\\', escapeLetters[shortEscape]};
    } else if (scalar >= ' ' && scalar < 127) {
        out += static_cast<char>(scalar);
    } else if (scalar < pastBasicPlane) {
        writeEscape(scalar);
    } else {
        writeEscape(highSurrogates + ((scalar - pastBasicPlane) >> 10));
        writeEscape(lowSurrogates + (scalar & 0x3FF));
    }
}

// Printable ASCII other than a quote or a backslash, which most texts are all of, stands for itself.
constexpr bool standsForItself(char c) { return c >= ' ' && c < 127 && c != '"' && c != '\\'; }

void writeString(std::string_view text, std::string& out) {
    if (std::ranges::all_of(text, [](char c) { return standsForItself(c); })) {
        // The quotes and the text in one piece: records hold many short texts.
        out.append(text.size() + 2, '"');
        // The text overwrites the quotes between the first and last of those added. An empty view
        // may hold a null pointer, which memcpy must not be given.
        if (!text.empty()) std::memcpy(out.data() + out.size() - text.size() - 1, text.data(), text.size());
        return;
    }
    out += '"';
    for (const char32_t scalar : decodeUTF8(text)) writeScalar(scalar, out);
    out += '"';
}

// Reads by recursive descent. rest_ is the unread remainder, and each rule takes what it
// recognises from its front; a failed rule throws, so nothing is ever put back. The text must
// outlive the parser, which holds only a view.
class Parser {
public:
    explicit Parser(std::string_view json) : rest_(json) {}

    ExtValue document() {
        ExtValue result = value(0);
        skipSpace();
        // Rejects anything behind the value: of "1.5" the value is 1, and the remaining ".5" fails
        // here.
        require(rest_.empty());
        return result;
    }

private:
    static void require(bool condition) {
        if (!condition) throw ConversionError("extension JSON: unsupported or invalid", "ExtValue-92");
    }

    // A count past the end, npos included, takes all that is left, so callers can pass the result
    // of a search as it is.
    std::string_view take(size_t count) {
        const std::string_view taken = rest_.substr(0, count);
        rest_.remove_prefix(taken.size());
        return taken;
    }

    void skipSpace() { take(rest_.find_first_not_of(" \t\n\r")); }

    bool accept(std::string_view token) {
        skipSpace();
        // The take is there for its effect: with a token that is not empty, the second test is
        // true.
        return rest_.starts_with(token) && !take(token.size()).empty();
    }

    ExtValue value(int depth) {
        // Checked before going deeper, which keeps nested brackets from recursing without bound.
        require(depth <= Limits::nestingDepth);
        if (accept("\"")) return string();
        if (accept("[")) return array(depth);
        if (accept("{")) return object(depth);
        if (accept("true")) return true;
        if (accept("false")) return false;
        if (accept("null")) return {};
        // A fraction or an exponent is left over, and fails in the enclosing rule.
        const auto integer = parseInteger(take(rest_.find_first_not_of("0123456789", rest_.starts_with('-'))));
        require(integer.has_value());
        return *integer;
    }

    ExtValue::Array array(int depth) {
        ExtValue::Array elements;
        if (accept("]")) return elements;
        do {
            elements.push_back(value(depth + 1));
        } while (accept(","));
        require(accept("]"));
        return elements;
    }

    ExtValue::Object object(int depth) {
        ExtValue::Object members;
        if (accept("}")) return members;
        do {
            // After a comma another key must follow, so {"a":1,} is refused.
            require(accept("\""));
            std::string key = string();
            require(accept(":"));
            // Of two members with the same key, the later one stays.
            members.insert_or_assign(std::move(key), value(depth + 1));
        } while (accept(","));
        require(accept("}"));
        return members;
    }

    // From behind the opening quote.
    std::string string() {
        std::string text;
        while (true) {
            text += repairUTF8(take(rest_.find_first_of("\"\\")));
            // If no quote or backslash was left, the take emptied the rest, and the text is
            // unterminated.
            require(!rest_.empty());
            if (take(1) == "\"") return text;
            appendUTF8(text, escape());
        }
    }

    // From behind the backslash.
    char32_t escape() {
        require(!rest_.empty());
        const char letter = take(1).front();
        // Accepted but not in the table, as writeScalar writes a slash as itself.
        if (letter == '/') return '/';
        if (const size_t index = escapeLetters.find(letter); index != std::string::npos)
            return escapedCharacters[index];
        require(letter == 'u');
        const char32_t unit = codeUnit();
        if (unit < highSurrogates || unit >= pastSurrogates) return unit;
        require(unit < lowSurrogates && take(2) == "\\u");
        const char32_t low = codeUnit();
        require(low >= lowSurrogates && low < pastSurrogates);
        return pastBasicPlane + ((unit - highSurrogates) << 10) + (low - lowSurrogates);
    }

    char32_t codeUnit() {
        // Four digits make two bytes, the high one first. A text that ends early gives fewer and
        // fails.
        const Bytes bytes = fromHex(take(4)).value_or(Bytes());
        require(bytes.size() == 2);
        return bytes[0] << 8 | bytes[1];
    }

    std::string_view rest_;
};

}  // namespace

ExtValue ExtValue::parse(std::string_view json) { return Parser(json).document(); }

void ExtValue::appendJson(const Object& members, std::string& out) {
    out += '{';
    for (const auto& [key, member] : members) {
        // No value ends in an opening brace, so one at the end means that this is the first
        // member.
        if (out.back() != '{') out += ',';
        writeString(key, out);
        out += ':';
        member.appendJson(out);
    }
    out += '}';
}

void ExtValue::appendJson(std::string& out) const {
    if (const auto* integer = std::get_if<int64_t>(&value_)) {
        // The longest int64_t takes 20 characters with its sign, so to_chars has room.
        std::array<char, 24> digits;
        out.append(digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), *integer).ptr);
    } else if (const auto* text = std::get_if<std::string>(&value_)) {
        writeString(*text, out);
    } else if (const auto* flag = std::get_if<bool>(&value_)) {
        out += *flag ? "true" : "false";
    } else if (const auto* elements = std::get_if<Array>(&value_)) {
        out += '[';
        for (const ExtValue& element : *elements) {
            if (out.back() != '[') out += ',';
            element.appendJson(out);
        }
        out += ']';
    } else if (const auto* members = std::get_if<Object>(&value_)) {
        appendJson(*members, out);
    } else {
        out += "null";
    }
}

std::string ExtValue::json() const {
    std::string out;
    appendJson(out);
    return out;
}

void ExtValue::appendJson(std::string_view text, std::string& out) { writeString(text, out); }

std::string ExtValue::json(const Object& members) {
    std::string out;
    appendJson(members, out);
    return out;
}

}  // namespace trell

/*
 * Trims, splits, joins and converts text held as bytes. The UTF-8 work rests on two halves:
 * takeScalar reads one character and turns damage into the replacement character, and appendUTF8
 * writes one. Decoding, repair, the validity test and the XML filter all go through them, so they
 * agree on what is malformed. No function here keeps state between calls, and a returned view
 * points into text that the caller must keep alive.
 */
#include "base/Text.h"

#include <algorithm>
#include <cstdint>

namespace trell {
namespace {

bool isContinuation(char byte) { return (static_cast<uint8_t>(byte) & 0xC0) == 0x80; }

// Takes one character off the front. Of a malformed one it takes the longest part that began well.
char32_t takeScalar(std::string_view& text) {
    // The text must not be empty, as its first byte is read unchecked. That byte is always
    // consumed, so loops over this function end.
    const auto lead = static_cast<uint8_t>(text.front());
    text.remove_prefix(1);
    if (lead < 0x80) return lead;
    // 80 to BF only continue a character, C0 and C1 could only begin overlong forms, and F5 upward
    // would pass U+10FFFF.
    if (lead < 0xC2 || lead > 0xF4) return replacementCharacter;

    const int following = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    // The second byte's range rules out overlong forms, surrogates and what lies above U+10FFFF.
    uint8_t low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    uint8_t high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    // Keeps the payload bits of the lead: five, four or three of them. For E2 82 AC that is 2, and
    // the two following bytes make it 0x82 and then 0x20AC.
    char32_t scalar = lead & (0x3F >> following);
    for (int i = 0; i < following; ++i, low = 0x80, high = 0xBF) {
        // The end of the text reads as 0, which is below every permitted range, so a character cut
        // short fails like a wrong byte. The failing byte stays in the text and begins the next
        // character.
        const uint8_t byte = text.empty() ? 0 : static_cast<uint8_t>(text.front());
        if (byte < low || byte > high) return replacementCharacter;
        scalar = scalar << 6 | (byte & 0x3F);
        text.remove_prefix(1);
    }
    return scalar;
}

std::string shiftLetters(std::string_view text, char fromA, char toA) {
    std::string result(text);
    for (char& c : result) {
        if (c >= fromA && c < fromA + 26) c = static_cast<char>(c - fromA + toA);
    }
    return result;
}

}  // namespace

std::string trimmed(std::string_view text, std::string_view characters) {
    return std::string(trimmedView(text, characters));
}

std::string_view trimmedView(std::string_view text, std::string_view characters) {
    // Most texts have nothing to trim; white space is told by its codes, without a search of the set.
    if (characters == whiteSpace) {
        const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        size_t first = 0, last = text.size();
        while (first < last && blank(text[first])) ++first;
        while (last > first && blank(text[last - 1])) --last;
        return text.substr(first, last - first);
    }
    const size_t first = text.find_first_not_of(characters);
    // Nothing but trimmed characters: substr from npos would throw.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(characters) + 1 - first);
}

std::vector<std::string> split(std::string_view text, char separator, EmptyParts empty) {
    std::vector<std::string> parts;
    // The bound includes the text's size, so that a separator at the very end still yields a last,
    // empty part. With `keep`, "a," gives "a" and "", and an empty text gives one empty part; with
    // `drop` it gives none.
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find(separator, start), text.size());
        if (end > start || empty == EmptyParts::keep) parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (const std::string& part : parts) {
        // Compares addresses, not contents, so a later part that equals the first still gets its
        // separator.
        if (&part != &parts.front()) text += separator;
        text += part;
    }
    return text;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    // Searches only what is left of the source, so a replacement that contains `from` is not
    // replaced again. An empty `from` would match forever; it leaves the text as it is.
    for (size_t found; !from.empty() && (found = text.find(from)) != std::string_view::npos;) {
        result.append(text.substr(0, found)).append(to);
        text.remove_prefix(found + from.size());
    }
    return result.append(text);
}

std::string counted(int64_t count, std::string_view word) {
    std::string text = std::to_string(count);
    text += ' ';
    text += word;
    if (count != 1) text += 's';
    return text;
}

std::string_view agreeing(int64_t count, std::string_view one, std::string_view more) {
    return count == 1 ? one : more;
}

std::string lowerASCII(std::string_view text) { return shiftLetters(text, 'A', 'a'); }
std::string upperASCII(std::string_view text) { return shiftLetters(text, 'a', 'A'); }

std::u32string decodeUTF8(std::string_view text) {
    std::u32string scalars;
    while (!text.empty()) scalars += takeScalar(text);
    return scalars;
}

std::string repairUTF8(std::string_view text) { return encodeUTF8(decodeUTF8(text)); }

// Repair changes the bytes exactly when something is malformed. A replacement character properly
// encoded in the text comes back the same and counts as valid.
bool isValidUTF8(std::string_view text) { return repairUTF8(text) == text; }

void appendUTF8(std::string& text, char32_t scalar) {
    if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) scalar = replacementCharacter;
    constexpr uint8_t leadMarks[] = {0x00, 0xC0, 0xE0, 0xF0};
    const int following = scalar < 0x80 ? 0 : scalar < 0x800 ? 1 : scalar < 0x10000 ? 2 : 3;
    // The lead takes the bits above the six that each following byte carries: U+00E9 has one
    // following byte, so it becomes C3 (C0 with 3) and then A9 (80 with 29).
    text += static_cast<char>(leadMarks[following] | scalar >> (6 * following));
    for (int i = following - 1; i >= 0; --i) text += static_cast<char>(0x80 | ((scalar >> (6 * i)) & 0x3F));
}

std::string encodeUTF8(std::u32string_view scalars) {
    std::string text;
    for (const char32_t scalar : scalars) appendUTF8(text, scalar);
    return text;
}

std::string fromLatin1(std::string_view text) {
    std::string result;
    // Latin-1 codes equal the first 256 code points. The cast comes first because a negative char
    // would widen to a huge number and be replaced.
    for (const char byte : text) appendUTF8(result, static_cast<uint8_t>(byte));
    return result;
}

std::string fromUTF8OrLatin1(std::string_view bytes) {
    return isValidUTF8(bytes) ? std::string(bytes) : fromLatin1(bytes);
}

std::string_view withoutCutCharacter(std::string_view text) {
    size_t continuations = 0;
    while (continuations < 3 && continuations < text.size() && isContinuation(text[text.size() - 1 - continuations]))
        ++continuations;
    // Continuation bytes alone, or an empty text: there is no lead to judge by, so nothing is cut.
    if (continuations == text.size()) return text;
    const size_t leadAt = text.size() - 1 - continuations;
    const auto lead = static_cast<uint8_t>(text[leadAt]);
    if (lead < 0xC2 || lead > 0xF4) return text;
    const size_t following = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    // Cuts only when the lead announces more bytes than follow it: a final E2 82 goes, while E2 82
    // AC stays.
    return continuations < following ? text.substr(0, leadAt) : text;
}

std::optional<std::string> fromUTF16LE(std::string_view bytes) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    const auto unit = [&](size_t i) {
        return static_cast<char32_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
    };
    std::string result;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const char32_t first = unit(i);
        if (first >= 0xDC00 && first <= 0xDFFF) return std::nullopt;
        if (first < 0xD800 || first > 0xDBFF) {
            appendUTF8(result, first);
            continue;
        }
        if (i + 2 >= bytes.size()) return std::nullopt;
        const char32_t second = unit(i + 2);
        if (second < 0xDC00 || second > 0xDFFF) return std::nullopt;
        // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is
        // U+1F600.
        appendUTF8(result, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
        i += 2;
    }
    return result;
}

std::string prefixUTF8(std::string_view text, size_t mostBytes) {
    // While the first byte left out continues a character, the cut lies inside one and moves back
    // to its lead. "é" held to one byte therefore gives an empty text.
    size_t end = std::min(mostBytes, text.size());
    while (end > 0 && end < text.size() && isContinuation(text[end])) --end;
    return std::string(text.substr(0, end));
}

bool isPlainXmlText(std::string_view text) {
    return std::ranges::all_of(text, [](const char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte >= 0x20 && byte < 0x80) || c == '\t' || c == '\n' || c == '\r';
    });
}

std::string xmlSafeText(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    while (!text.empty()) {
        const char32_t scalar = takeScalar(text);
        const bool isControl = scalar < 0x20 && scalar != '\t' && scalar != '\n' && scalar != '\r';
        if (!isControl && scalar != 0xFFFE && scalar != 0xFFFF) appendUTF8(result, scalar);
    }
    return result;
}

}  // namespace trell

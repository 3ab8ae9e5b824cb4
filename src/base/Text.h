// Text as bytes and as UTF-8. What needs the Unicode tables is in platform/Unicode.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trell {

inline constexpr std::string_view blanks = " \t";
inline constexpr std::string_view whiteSpace = " \t\n\r\v\f";

std::string trimmed(std::string_view text, std::string_view characters = whiteSpace);
// The same without a copy.
std::string_view trimmedView(std::string_view text, std::string_view characters = whiteSpace);

enum class EmptyParts { keep, drop };
std::vector<std::string> split(std::string_view text, char separator, EmptyParts empty = EmptyParts::drop);

std::string join(const std::vector<std::string>& parts, std::string_view separator);
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

inline bool containsText(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// "1 note", "3 notes".
std::string counted(int64_t count, std::string_view word);
// The first form for a count of 1, else the second: "its" or "their".
std::string_view agreeing(int64_t count, std::string_view one, std::string_view more);

std::string lowerASCII(std::string_view text);
std::string upperASCII(std::string_view text);

inline constexpr char32_t replacementCharacter = 0xFFFD;

// Each malformed sequence becomes the replacement character.
std::u32string decodeUTF8(std::string_view text);
std::string repairUTF8(std::string_view text);
bool isValidUTF8(std::string_view text);

void appendUTF8(std::string& text, char32_t scalar);
std::string encodeUTF8(std::u32string_view scalars);
std::string fromLatin1(std::string_view text);
// A name whose encoding the file does not state: UTF-8 when its bytes are valid UTF-8, else a character a byte
// (Latin-1), as older programs wrote them.
std::string fromUTF8OrLatin1(std::string_view bytes);
// The text without a character cut short at its end, as a field of fixed width leaves a name too long for it.
std::string_view withoutCutCharacter(std::string_view text);
// Little-endian UTF-16 code units. None when a surrogate is unpaired or a unit is cut short.
std::optional<std::string> fromUTF16LE(std::string_view bytes);

// At most so many bytes of the text, never ending inside a character.
std::string prefixUTF8(std::string_view text, size_t mostBytes);

// The text repaired, and without the characters that XML 1.0 forbids even when escaped.
std::string xmlSafeText(std::string_view text);
// Whether xmlSafeText would keep the text as it is, by a quick look: most texts a writer sets are plain ASCII.
bool isPlainXmlText(std::string_view text);

}  // namespace trell

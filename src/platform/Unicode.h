// Text operations that need the Unicode tables. All texts are UTF-8, and no locale takes part.
#pragma once

#include <string>
#include <string_view>

namespace trell::Unicode {

std::string lowercased(std::string_view text);
// The first letter of each word in upper case, the others in lower case.
std::string capitalised(std::string_view text);

// Equal for texts that differ only in case or in how their accents are composed, as file names on a Mac do.
std::string folded(std::string_view text);

// A character is what a reader sees as one: a grapheme cluster.
// Accents composed with their letters (NFC).
std::string composed(std::string_view text);

size_t characterCount(std::string_view text);
std::string prefix(std::string_view text, size_t mostCharacters);

std::string fromMacRoman(std::string_view text);
// The text in Latin letters without accents, each script as it is commonly spelled so ("鼓" as "gu", "é" as "e"); what
// has no such spelling stays as it is.
std::string latinASCII(std::string_view text);

// The general categories L, M and N.
bool isAlphanumeric(char32_t scalar);

}  // namespace trell::Unicode

#include "files/FileNames.h"

#include <fmt/core.h>

#include <algorithm>

#include "base/Path.h"
#include "base/Text.h"
#include "platform/Unicode.h"

namespace trell {

bool pathLess(const Path& a, const Path& b) {
    const std::vector<std::string> left = split(a.generic_string(), '/');
    const std::vector<std::string> right = split(b.generic_string(), '/');
    const auto [l, r] = std::ranges::mismatch(left, right);
    if (l != left.end() && r != right.end()) return decodeUTF8(*l) < decodeUTF8(*r);
    return left.size() < right.size();
}

std::string safeFileName(std::string_view text, size_t mostCharacters) {
    constexpr size_t mostBytes = 220;  // of the file system's 255, leaving room for a number and an extension
    constexpr std::u32string_view punctuation = U" -_.()";

    std::u32string scalars = decodeUTF8(text);
    for (char32_t& scalar : scalars) {
        if (!Unicode::isAlphanumeric(scalar) && punctuation.find(scalar) == std::u32string_view::npos) scalar = U'_';
    }
    std::string name = trimmed(encodeUTF8(scalars), " ");
    if (name.empty()) name = "clip";
    // A leading dot would hide the file, and "." and ".." name folders.
    const size_t dots = std::min(name.find_first_not_of('.'), name.size());
    name.replace(0, dots, dots, '_');
    return prefixUTF8(Unicode::prefix(name, mostCharacters), mostBytes);
}

std::string lastComponent(std::string_view path) {
    const std::string name = fileName(path.substr(0, path.find('\0')));
    return name == "." || name == ".." ? "" : name;
}

std::string UniqueNames::claim(std::string_view stem, std::string_view ending, std::string_view separator) {
    std::string name = fmt::format("{}{}", stem, ending);
    int& number = lastNumbers_.try_emplace(Unicode::folded(name), 1).first->second;
    while (!taken_.insert(Unicode::folded(name)).second) {
        name = fmt::format("{}{}{}{}", stem, separator, ++number, ending);
    }
    return name;
}

}  // namespace trell

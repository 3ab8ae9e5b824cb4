/*
 * Makes file names from text and hands them out without collisions. The free functions keep no
 * state. UniqueNames keeps, for each folder, the folded names taken and the last number tried, so
 * one object must serve everything that shares a folder or a set of names. Its claims all end in
 * claimIn, and makeFile repeats claimFile until a file is made or a failure has another cause than
 * a taken name.
 */
#include "files/FileNames.h"

#include <fmt/core.h>

#include <algorithm>
#include <limits>

#include "base/ConversionError.h"
#include "base/Path.h"
#include "base/Text.h"
#include "files/Safety.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"
#include "platform/Unicode.h"

namespace trell {

// Comparing whole strings would put "a b/x" before "a/x", since a space sorts before a slash; by
// components "a" comes before "a b".
bool pathLess(const Path& a, const Path& b) {
    const std::vector<std::string> left = split(a.generic_string(), '/');
    const std::vector<std::string> right = split(b.generic_string(), '/');
    const auto [l, r] = std::ranges::mismatch(left, right);
    if (l != left.end() && r != right.end()) return decodeUTF8(*l) < decodeUTF8(*r);
    return left.size() < right.size();
}

namespace {
constexpr size_t mostBytes = 220;  // of the file system's 255, leaving room for a number and an extension
}  // namespace

std::string safeFileName(std::string_view text, size_t mostCharacters) {
    constexpr std::u32string_view punctuation = U" -_.()";

    std::u32string scalars = decodeUTF8(text);
    for (char32_t& scalar : scalars) {
        if (!Unicode::isAlphanumeric(scalar) && punctuation.find(scalar) == std::u32string_view::npos) scalar = U'_';
    }
    // Trimming follows the replacing, so only text that is empty or all spaces ends as "clip"; "/"
    // gives "_".
    std::string name = trimmed(encodeUTF8(scalars), " ");
    if (name.empty()) name = "clip";
    // A leading dot would hide the file, and "." and ".." name folders.
    const size_t dots = std::min(name.find_first_not_of('.'), name.size());
    // The min turns the npos of a name of dots alone into its length: ".." becomes "__".
    name.replace(0, dots, dots, '_');
    return prefixUTF8(Unicode::prefix(name, mostCharacters), mostBytes);
}

std::string fittingFileName(std::string_view name) {
    if (name.size() <= mostBytes) return std::string(name);
    // A dot in first place, or one with more than 16 bytes from it to the end, starts no
    // extension. A 300-byte name ending in ".wav" keeps those 4 bytes and at most 216 of its stem.
    const size_t dot = name.rfind('.');
    const std::string_view extension =
        dot != std::string_view::npos && dot > 0 && name.size() - dot <= 16 ? name.substr(dot) : std::string_view();
    return prefixUTF8(name.substr(0, name.size() - extension.size()), mostBytes - extension.size()) +
           std::string(extension);
}

std::string lastComponent(std::string_view path) {
    const std::string name = fileName(path.substr(0, path.find('\0')));
    return name == "." || name == ".." ? "" : name;
}

std::optional<std::string> UniqueNames::claimIn(const Path& folder, std::string_view stem, std::string_view ending,
                                                std::string_view separator, int lastNumber) {
    Names& names = folders_[folder];
    if (!folder.empty() && !names.listed) {
        for (const Path& entry : listFolder(folder)) names.taken.insert(Unicode::folded(fileName(entry)));
        names.listed = true;
    }
    // The disk is asked too, for what others put there since it was listed.
    const auto taken = [&](const std::string& name) {
        return names.taken.contains(Unicode::folded(name)) || (!folder.empty() && nameIsTaken(folder / name));
    };
    std::string name = fmt::format("{}{}", stem, ending);
    // A reference into the map, so counting goes on across calls: the third claim of "Kick.wav"
    // finds 2 here and tries "Kick 3.wav" next.
    int& number = names.lastNumbers.try_emplace(Unicode::folded(name), 1).first->second;
    while (taken(name)) {
        if (number >= lastNumber) return std::nullopt;
        name = fmt::format("{}{}{}{}", stem, separator, ++number, ending);
    }
    names.taken.insert(Unicode::folded(name));
    return name;
}

std::string UniqueNames::claim(std::string_view stem, std::string_view ending, std::string_view separator) {
    return *claimIn({}, stem, ending, separator, std::numeric_limits<int>::max());
}

std::string UniqueNames::claimName(std::string_view name) {
    const size_t lead = name.find_first_not_of('.');
    const size_t dot = name.rfind('.');
    const size_t split =
        lead != std::string_view::npos && dot != std::string_view::npos && dot > lead ? dot : name.size();
    return claim(name.substr(0, split), name.substr(split));
}

Path UniqueNames::claimFile(const Path& folder, std::string_view stem, std::string_view ending) {
    return *claimFile(folder, stem, ending, std::numeric_limits<int>::max());
}

std::optional<Path> UniqueNames::claimFile(const Path& folder, std::string_view stem, std::string_view ending,
                                           int lastNumber) {
    const std::optional<std::string> name = claimIn(folder, stem, ending, " ", lastNumber);
    if (!name) return std::nullopt;
    return folder / *name;
}

Path UniqueNames::makeFile(const Path& folder, std::string_view stem, std::string_view ending,
                           const std::function<void(const Path&)>& make) {
    for (;;) {
        const Path wanted = claimFile(folder, stem, ending);
        try {
            const Path checked = Safety::newOutput(wanted);
            make(checked);
            return checked;
        } catch (const WriteFailure& error) {
            // The failed name stays claimed, so the next turn tries another. A failure with the
            // name still free is passed on, as another name would not cure it.
            if (error.code() != std::errc::file_exists || !nameIsTaken(wanted)) throw;
        } catch (const ConversionError&) {
            if (!nameIsTaken(wanted)) throw;
        }
    }
}

}  // namespace trell

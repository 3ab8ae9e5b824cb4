/*
 * Finds a project folder and gives the other readers its items and raw bytes. A listing is keyed
 * by lowered names but holds the paths as they are on disk, so a lookup ignores case while the
 * file is still opened by its real name. The byte helpers check their bounds and give a fallback
 * or a shorter text where a file ends early.
 */
#include "formats/polyend/read/Folder.h"

#include <algorithm>

#include "base/Collections.h"
#include "base/Text.h"
#include "platform/FileSystem.h"

namespace trell::PolyendReader {

std::string lower(std::string_view name) { return lowerASCII(name); }

bool cpLess(std::string_view a, std::string_view b) {
    const std::u32string left = decodeUTF8(a);
    const std::u32string right = decodeUTF8(b);
    return std::ranges::lexicographical_compare(left, right);
}

Entries entries(const Path& folder) {
    std::vector<std::string> names;
    for (const Path& item : listFolder(folder)) names.push_back(item.filename().string());
    std::ranges::stable_sort(names, cpLess);
    Entries listing;
    // try_emplace keeps the first of two names that lower alike, which is why the sort comes
    // before it: "Project.mt" wins over "project.mt".
    for (const std::string& name : names) listing.try_emplace(lower(name), folder / name);
    return listing;
}

// The name has to be in small letters already, as the keys are.
std::optional<Path> entry(const Entries& listing, std::string_view name) {
    const Path* found = findValue(listing, name);
    return found ? std::optional(*found) : std::nullopt;
}

std::optional<Path> projectFolder(const Path& item) {
    if (pathExists(item) && !isFolder(item) && lower(item.filename().string()) == "project.mt") {
        return standardised(item).parent_path();
    }
    if (isFolder(item) && entries(item).contains("project.mt")) return standardised(item);
    return std::nullopt;
}

Bytes readBytes(const Path& file, int64_t most) { return readFileStart(file, most + 1); }

int64_t u32(ByteView bytes, int64_t offset, int64_t fallback) {
    // Subtracting from the size avoids an overflow that adding to a huge offset could cause.
    if (offset < 0 || std::ssize(bytes) - offset < 4) return fallback;
    return int64_t{bytes[offset]} | int64_t{bytes[offset + 1]} << 8 | int64_t{bytes[offset + 2]} << 16 |
           int64_t{bytes[offset + 3]} << 24;
}

std::string str(ByteView bytes, int64_t offset, int64_t width) {
    const int64_t size = std::ssize(bytes);
    const int64_t from = std::clamp<int64_t>(offset, 0, size);
    const int64_t to = std::clamp<int64_t>(offset + width, from, size);
    std::string text;
    for (int64_t i = from; i < to && bytes[i] != 0; ++i)
        text += bytes[i] >= 32 && bytes[i] <= 126 ? char(bytes[i]) : '_';
    return trimmed(text, " ");
}

}  // namespace trell::PolyendReader

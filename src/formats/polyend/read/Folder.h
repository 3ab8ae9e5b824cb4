// The project folder: finding it, listing it without regard to ASCII case, and reading its files' bytes.
#pragma once

#include <map>
#include <optional>

#include "base/Bytes.h"
#include "base/Path.h"

namespace trell::PolyendReader {

// Lowered names to the items of a folder. Of two names that lower alike, the first in code-point order counts.
using Entries = std::map<std::string, Path, std::less<>>;

// The folder of a project, given the folder or its project.mt.
std::optional<Path> projectFolder(const Path& item);
// Empty for a folder that cannot be listed.
Entries entries(const Path& folder);
std::optional<Path> entry(const Entries& listing, std::string_view name);

// Only the ASCII capitals become small.
std::string lower(std::string_view name);
// The order of names by their Unicode scalar values.
bool cpLess(std::string_view a, std::string_view b);

// At most `most` + 1 bytes, so that the caller sees a file that is larger. Throws the system's error.
Bytes readBytes(const Path& file, int64_t most);

// A little-endian number, or the default where the bytes do not reach.
int64_t u32(ByteView bytes, int64_t offset, int64_t fallback);
// A text field: up to its first zero byte, printable ASCII kept, anything else "_", spaces trimmed.
std::string str(ByteView bytes, int64_t offset, int64_t width);

}  // namespace trell::PolyendReader

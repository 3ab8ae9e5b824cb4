// The location of a file.
#pragma once

#include <filesystem>
#include <string>

namespace trell {

using Path = std::filesystem::path;

// "Song.logicx/" names the same thing as "Song.logicx".
Path withoutTrailingSlash(const Path& path);

// The last component, with and without its extension, and that extension without its dot.
std::string fileName(const Path& path);
std::string fileStem(const Path& path);
std::string pathExtension(const Path& path);

// The extension in lower case, which is how extensions are compared.
std::string lowerExtension(const Path& path);

}  // namespace trell

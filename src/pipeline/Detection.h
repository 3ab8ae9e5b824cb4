// Telling the format of a file or folder.
#pragma once

#include <optional>

#include "base/Path.h"
#include "model/DAWFormat.h"

namespace trell::DAWFormats {

// By name, except that the content decides among tracker modules and where the name says nothing.
std::optional<DAWFormat> detect(const Path& path);

// The path need not exist.
std::optional<DAWFormat> detectByName(const Path& path);

// For a format kept as a folder of files, the song's folder that the path is or is in; none for other formats.
std::optional<Path> projectFolder(const Path& path, DAWFormat format);

}  // namespace trell::DAWFormats

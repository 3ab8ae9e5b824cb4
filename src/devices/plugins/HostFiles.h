// What the readers of other applications' plug-in caches share.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "base/Path.h"
#include "platform/Regex.h"

namespace trell::VST3Twins {

// The file that an environment variable names, even if that is none at all; else the one that `search` finds.
Path hostFile(const char* variable, const std::function<Path()>& search);

// Of the files whose name has the form, the one with the greatest number in the form's first group; of equals the last
// by name. Empty when there is none.
Path highestNumbered(const Path& folder, const Regex& form);

std::string withoutTrailingSlashes(std::string path);
// By its extension, in any case.
bool isVST3Path(std::string_view path);

}  // namespace trell::VST3Twins

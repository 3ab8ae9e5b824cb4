// The keys by which the names of plug-ins and of their makers are compared, and how Waves names its plug-ins.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Path.h"

namespace trell::VST3Twins {

// The letters a to z and the digits of the name in lower case: "Comp-X 3" gives "compx3".
std::string normName(std::string_view name);
// The same without the legal forms at its end: "Acme & Co. KG" gives "acme".
std::string normVendor(std::string_view vendor);

// "Waves: Example (m->s)" gives "Example Mono/Stereo". None for a name without a known channel layout.
std::optional<std::string> wavesVST3Name(std::string_view auName);

// Waves serves all its plug-ins from a few shell bundles. None for a path that is not one.
using ShellVersion = std::vector<int64_t>;
std::optional<ShellVersion> shellVersion(const Path& bundle);

}  // namespace trell::VST3Twins

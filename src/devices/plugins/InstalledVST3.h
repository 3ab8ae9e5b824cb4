// Which VST3 plug-ins this computer has. A bundle that Live's database knows is judged by that database alone.
// Class identifiers may be given in either case.
#pragma once

#include "devices/plugins/Bundles.h"

namespace trell::VST3Twins {

// The name and the maker count only for a bundle whose classes nothing lists.
bool installed(std::string_view cid, std::string_view name, std::string_view vendor);

// Each class once, by maker and then by name.
std::vector<VST3Class> installedInstruments();

std::optional<VST3Class> classOf(std::string_view cid);

}  // namespace trell::VST3Twins

// Proposing, for each device on the to-do list, the closest one that the user can load instead.
#pragma once

#include "model/DAWFormat.h"
#include "model/Project.h"

namespace trell::TodoSuggestions {

// For Logic and Live only. An entry that has a suggestion keeps it.
void suggest(Project& song, DAWFormat target);

// The name of the installed Audio Unit version of a VST3 plug-in, or empty. An empty vendor accepts any.
std::string installedAU(std::string_view kind, std::string_view name, std::string_view vendor);

}  // namespace trell::TodoSuggestions

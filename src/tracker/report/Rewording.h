// Telling the user about a song that the engine played for another tracker: its to-do texts name that tracker's own
// commands, and its devices that tracker.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "model/Project.h"

namespace trell::Tracker {

// Each pair replaces every occurrence of its first text by its second, in this order.
using Words = std::vector<std::pair<std::string, std::string>>;

// The engine names its source "Renoise" unless a song says otherwise; `app` is what the user knows the source as,
// such as "Scream Tracker 3 module". The words rewrite what, problem and action of every to-do.
void rewordForSource(Project& project, const Words& words, const std::string& app);

}  // namespace trell::Tracker

// Keeping Audio Units that this computer lacks out of a song for Logic or Live.
#pragma once

#include "devices/plugins/AudioUnits.h"
#include "model/Project.h"

namespace trell::PluginCheck {

struct Options {
    bool liveMidiFX = false;  // a MIDI effect stays if Live can play its VST3 twin
    bool replace = true;      // an installed newer version stands in, at its default settings
};

// Replaces or leaves out each missing unit, with a warning and a to-do entry. Racks are not entered.
void resolve(Project& song, Options options);

// The one unit among the maker's whose name continues the missing one's.
std::optional<AU> replacement(const AUIdentifier& missing, std::string_view name, const std::vector<AU>& units);

}  // namespace trell::PluginCheck

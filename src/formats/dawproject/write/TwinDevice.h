// An Audio Unit written as its installed VST3 twin: the Audio Unit kept for our reader, its state offered to the twin
// as a VST3 preset, and what did not carry over told.
#pragma once

#include "devices/plugins/Twins.h"
#include "formats/dawproject/write/PluginStates.h"
#include "model/Project.h"

namespace trell::DAWprojectWriter {

struct TwinDevice {
    ExtValue entry;                        // of the au_twins record
    std::optional<std::string> statePath;  // the preset the twin loads, when the state carries over
};

// Stores the kept state and the preset in `states`; the warning and to-do entry go to the song, under the track's name.
TwinDevice writeTwin(const Plugin& plugin, const Channel& channel, const VST3Twins::Twin& twin,
                     const std::string& deviceID, const std::string& track, PluginStates& states, Project& song);

}  // namespace trell::DAWprojectWriter

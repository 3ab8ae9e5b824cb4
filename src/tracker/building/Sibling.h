// A second track for those notes of a track that need a device of their own.
#pragma once

#include "model/Project.h"

namespace trell::Tracker {

// Stands right after the source, with its colour, mixer settings, sends and output, and without clips, devices or
// lanes.
TrackPtr addSibling(Project& project, const Track& source, std::string name);

// A device of its own, though a sampler shares its zones with the original.
PluginPtr copyDevice(const Plugin& plugin);

}  // namespace trell::Tracker

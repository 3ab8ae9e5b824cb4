// What a rack device becomes in the song model.
#pragma once

#include "audio/RexPlayer.h"
#include "formats/reason/read/Song.h"

namespace trell::Reason {

std::string deviceLabel(const Device& device);
// 0 is Off, 1 On, 2 Bypass.
std::optional<int> deviceSwitch(const Device& device);
// An Off device becomes a to-do when a song is given.
void applySwitch(Plugin& plugin, const Device& device, const std::string& track, Project* song);

PluginPtr vst3Plugin(const Device& device, PluginRole role);
PluginPtr midiOutPlugin(const Device& device);
// To-do entries are added only when a song is given.
PluginPtr pluginOf(const Device& device, PluginRole role, const std::string& track, Project* song);
// The devices that a lane of the sequencer moves.
void markAutomated(Rack& rack, const Sequencer& sequencer);

// The loop a Dr. Octo Rex player holds, and the name of its patch ("" for none).
std::optional<RexLoop> loopOf(const Device& device);
std::string patchNameOf(const Device& device);

// 0 when the patch is not an NN-XT patch.
int nnxtZones(ByteView patch);
PluginPtr arpeggiator(const Device& arp, const std::string& track, Project& song);

}  // namespace trell::Reason

// The plug-in stage of the Logic writer: which plug-ins of each channel Logic takes and in which slot (one
// instrument, audio inserts, MIDI effects), the slot records that hold them, right after their strip, and a report
// of every plug-in it leaves out.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/logic/format/ProjectData.h"
#include "model/Project.h"

namespace trell::Logic::LogicExtras {

using Warn = std::function<void(std::string)>;
// Track name, plug-in, what went wrong, and the warning that said so.
using Lose = std::function<void(const std::string&, const Plugin&, const std::string&, const std::string&)>;

// A written track's name and the channel whose plug-ins go on its strip; the master's is named "Stereo Out".
struct PluginChannel {
    std::string track;
    ChannelPtr channel;
};

struct Selection {
    std::vector<PluginPtr> all;  // what can be written, in chain order
    PluginPtr instrument;
    std::vector<PluginPtr> effects;
    std::vector<PluginPtr> midiEffects;
};

// The Audio Unit type of a plug-in: its identifier up to the first ":".
std::string au(const Plugin& plugin);

Selection auSelection(const Channel& channel, bool isInst, const std::string& track, const Warn& warn,
                      const Lose& lose = {});

// The number of slot records written. `losePart` hears of a note effect written without some of its settings.
int64_t addAUPlugins(LogicProjectData& data, const std::vector<PluginChannel>& channels, const Warn& warn, double bpm,
                     const Lose& lose = {}, const Lose& losePart = {});

// The insert number, from 1, that each written plug-in of the channel gets: the instrument 1, the effects after it.
std::map<Serial, int64_t> insertSlots(const Channel& channel, bool isInst);

}  // namespace trell::Logic::LogicExtras

#include "passes/LiveDeviceSettings.h"

#include <fmt/format.h>

#include "base/Text.h"
#include "formats/live/write/AbletonWriter.h"

namespace trell::LiveDeviceSettings {
namespace {

void noteChain(const std::vector<PluginPtr>& plugins, const std::string& where, std::string_view target,
               AbletonWriter::UndescribedSettings& settings, std::vector<std::string>& lost) {
    for (const PluginPtr& plugin : plugins) {
        for (const auto& chain : plugin->chains) noteChain(chain, where + " / " + plugin->name, target, settings, lost);
        const std::vector<std::string> names = settings.of(*plugin);
        if (names.empty()) continue;
        lost.push_back(fmt::format("'{}' on '{}': {} settings that {} does not get (it gets the device's neutral "
                                   "description): {}",
                                   plugin->name, where, names.size(), target, join(names, ", ")));
    }
}

}  // namespace

void note(Project& song, const WriterHolds& target) {
    // A MIDI file holds no devices at all, which its writer says.
    if (target.liveDeviceSettings || target.notesOnly) return;
    AbletonWriter::UndescribedSettings settings;
    const std::string name = displayName(target.format);
    for (const TrackPtr& track : song.allTracks())
        noteChain(track->channel->plugins, track->name, name, settings, song.lost);
    noteChain(song.master->plugins, "Main", name, settings, song.lost);
}

}  // namespace trell::LiveDeviceSettings

#include "passes/LiveDeviceSettings.h"

#include <fmt/format.h>

#include "base/Text.h"
#include "formats/live/write/AbletonWriter.h"

namespace trell::LiveDeviceSettings {
namespace {

// Each device's settings are said for it; the editor's view state, which no device's sound depends on, is counted
// for the set.
void noteChain(const std::vector<PluginPtr>& plugins, const std::string& where, std::string_view target,
               AbletonWriter::UndescribedSettings& settings, std::vector<std::string>& lost, int64_t& viewed) {
    for (const PluginPtr& plugin : plugins) {
        for (const auto& chain : plugin->chains)
            noteChain(chain, where + " / " + plugin->name, target, settings, lost, viewed);
        const auto [names, count, editorView] = settings.of(*plugin);
        viewed += editorView;
        if (count == 0) continue;
        lost.push_back(fmt::format("'{}' on '{}': {} that {} does not get (it gets the device's neutral "
                                   "description): {}",
                                   plugin->name, where, counted(count, "setting"), target, names));
    }
}

}  // namespace

void note(Project& song, const WriterHolds& target) {
    // A MIDI file holds no devices at all, which its writer says.
    if (target.liveDeviceSettings || target.notesOnly) return;
    AbletonWriter::UndescribedSettings settings;
    const std::string name = displayName(target.format);
    int64_t viewed = 0;
    for (const TrackPtr& track : song.allTracks())
        noteChain(track->channel->plugins, track->name, name, settings, song.lost, viewed);
    noteChain(song.master->plugins, "Main", name, settings, song.lost, viewed);
    if (viewed > 0)
        song.lost.push_back(fmt::format("the editor's view state of {} (how Live last showed {}; no sound setting)",
                                        counted(viewed, "Live device"), agreeing(viewed, "it", "them")));
}

}  // namespace trell::LiveDeviceSettings

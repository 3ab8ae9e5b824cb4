#include "formats/logic/read/Samplers.h"

#include <fmt/core.h>

#include <algorithm>
#include <set>

namespace trell::LogicRead {

namespace {

constexpr std::string_view samplerID = "logic.Sampler", quickSamplerID = "logic.QuickSampler";

// The sampler instruments and their samples are not read yet: the plug-ins stay, without their settings.
constexpr std::string_view notReadYet = "reading its instrument and samples is not supported in this version";

}  // namespace

void readSamplers(Project& song) {
    const std::vector<TrackPtr> tracks = song.allTracks();
    std::vector<ChannelPtr> channels{song.master};
    for (const TrackPtr& track : tracks) channels.push_back(track->channel);
    std::set<Serial> handled;
    for (const ChannelPtr& channel : channels) {
        for (const PluginPtr& plugin : channel->plugins) {
            if ((plugin->pluginID != samplerID && plugin->pluginID != quickSamplerID) || !plugin->state ||
                !handled.insert(plugin->serial()).second) {
                continue;
            }
            plugin->state.reset();
            const auto owner = std::ranges::find(tracks, channel, &Track::channel);
            song.warnings.push_back(fmt::format("{} on '{}' read without its settings: {}", plugin->name,
                                                owner == tracks.end() ? "Stereo Out" : (*owner)->name, notReadYet));
        }
    }
}

}  // namespace trell::LogicRead

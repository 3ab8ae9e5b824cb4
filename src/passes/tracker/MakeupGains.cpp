/*
 * Walks the device chains of the tracks and the master, nested chains included, and ties each gain
 * marked as delay make-up to the device before it. Where the target's delay mix lowers the dry
 * signal, the gain's value also gets a term worked out from that Delay's mix. The term is added to
 * the stored value, so a second run would add it again.
 */
#include "passes/tracker/MakeupGains.h"

#include <fmt/core.h>

#include <cmath>

#include "base/NumberText.h"
#include "tracker/model/EngineDevices.h"

namespace trell::Tracker {
namespace {

// The delay's mix m leaves the dry signal at m² + (1 - m)² of its power, which the gain after it adds back.
void makeUpDryPower(Stock& gain, const Stock& delay) {
    const auto param = [&](std::string_view key) {
        const auto found = delay.params.find(key);
        return found == delay.params.end() ? 0.0 : found->second;
    };
    double m = (param("mix_l") + param("mix_r")) / 2;
    if (!std::isfinite(m) || m < 0) m = 0;
    if (m > 1) m = 1;
    // m now lies between 0 and 1, so the sum of squares lies between 0.5 (m = 0.5) and 1 (m = 0 or
    // 1), and its logarithm is finite.
    const auto own = gain.params.find("gain");
    double g = (own == gain.params.end() ? 0.0 : own->second) + 10 * std::log10(m * m + (1 - m) * (1 - m));
    if (std::isfinite(g)) g = parseDouble(fmt::format("{:.9f}", g)).value_or(g);
    gain.params["gain"] = g;
}

void prepareChain(const std::vector<PluginPtr>& plugins, const WriterHolds& target) {
    for (size_t i = 0; i < plugins.size(); ++i) {
        Plugin& plugin = *plugins[i];
        for (const std::vector<PluginPtr>& chain : plugin.chains) prepareChain(chain, target);
        if (!hasSource(plugin, delayMakeupSource)) continue;
        plugin.partOfPrevious = true;
        // The neighbour is looked up in the same chain. A gain that comes first there is marked
        // but keeps its value.
        const Plugin* previous = i > 0 ? plugins[i - 1].get() : nullptr;
        if (target.delayMixLowersDry && plugin.stock->kind == "gain" && previous && previous->stock &&
            previous->stock->kind == "delay") {
            makeUpDryPower(*plugin.stock, *previous->stock);
        }
    }
}

}  // namespace

void prepareMakeupGains(Project& song, const WriterHolds& target) {
    for (const TrackPtr& track : song.allTracks()) prepareChain(track->channel->plugins, target);
    prepareChain(song.master->plugins, target);
}

}  // namespace trell::Tracker

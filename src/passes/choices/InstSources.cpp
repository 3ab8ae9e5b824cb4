// The instruments that a song has.

#include <algorithm>

#include "devices/stock/Schema.h"
#include "passes/choices/FXMap.h"
#include "passes/choices/InstMap.h"

namespace trell::InstMap {

std::vector<TrackPtr> tracks(const Project& song) {
    std::vector<TrackPtr> all = song.allTracks();
    std::erase_if(all, [](const TrackPtr& track) { return track->kind != TrackKind::instrument; });
    return all;
}

PluginPtr instrument(const Track& track) {
    for (const PluginPtr& plugin : track.channel->plugins) {
        // The role alone is not enough: samplers, external instruments and stock synths count
        // whatever their role says.
        if (plugin->role == PluginRole::instrument || plugin->sampler || plugin->external ||
            StockFX::isInstrument(plugin->stock)) {
            return plugin;
        }
    }
    return nullptr;
}

TodoPtr instrumentTodo(const Project& song, const Track& track) {
    for (const TodoPtr& entry : song.todo) {
        // Entries are matched by track name and kind, and the first match wins.
        if (entry->track == track.name && entry->kind == "instrument") return entry;
    }
    return nullptr;
}

// The more specific data is tested first, so a plug-in with a sampler is a sampler whatever its
// format.
SourceKind sourceKind(const PluginPtr& plugin) {
    if (!plugin) return SourceKind::empty;
    if (plugin->sampler) return SourceKind::sampler;
    if (plugin->external) return SourceKind::external;
    if (StockFX::isInstrument(plugin->stock)) return SourceKind::stock;
    // Relies on every format having a kind with the same raw value; a format without one makes
    // `value()` throw.
    return fromRawValue<SourceKind>(rawValue(plugin->format)).value();
}

std::string sourceKey(const PluginPtr& plugin) {
    const SourceKind kind = sourceKind(plugin);
    switch (kind) {
        case SourceKind::empty: return "";
        case SourceKind::sampler:
        case SourceKind::external: return rawValue(kind);
        // The identifier stands in when the stock record names no source.
        case SourceKind::stock: return plugin->stock->source.empty() ? plugin->pluginID : plugin->stock->source;
        case SourceKind::native:
            return FXMap::isDeviceKey(plugin->pluginID) ? plugin->pluginID : "native:" + Todo::label(*plugin);
        // Has the shape of a choice key, such as "au:" or "vst3:" and an identifier, so `keyLabel`
        // can read both. A plug-in without an identifier goes by its name.
        default: return rawValue(kind) + ':' + (plugin->pluginID.empty() ? plugin->name : plugin->pluginID);
    }
}

}  // namespace trell::InstMap

// The instruments of a song's tracks, and those that the user can put in their place in Logic or Live.
//
// A choice key is `keep`, `drop`, the key of the target's own synth, "au:type:subtype:manufacturer" or "vst3:" and a
// class identifier. A source key names what a track has now, so that one choice can cover all tracks that have it.
#pragma once

#include <string>

#include "passes/choices/Choices.h"

namespace trell::InstMap {

inline constexpr auto apps = choiceTargets;
inline constexpr const char* keep = "keep";
inline constexpr const char* drop = dropChoice;
inline constexpr std::string_view auPrefix = "au:";
inline constexpr std::string_view vst3Prefix = "vst3:";

// A target's own synth.
struct StockSynth {
    DAWFormat target;
    const char* appName;
    std::string key;
    std::string name;
    const char* vendor;
};

// Null for a target outside `apps`.
const StockSynth* stock(DAWFormat target);
// Its name, or "its own synth".
std::string stockLabel(DAWFormat target);

// `missing` is for plans alone: the track's instrument is on the to-do list and not in the song.
enum class SourceKind { empty, sampler, external, stock, au, vst3, vst2, clap, native, missing };
constexpr auto rawValues(SourceKind) {
    return std::array{"empty", "sampler", "external", "stock", "au", "vst3", "vst2", "clap", "native", "missing"};
}

// The instrument tracks, depth first.
std::vector<TrackPtr> tracks(const Project& song);
// The first instrument in the track's chain, or null.
PluginPtr instrument(const Track& track);
// The first to-do entry on the track's instrument, or null.
TodoPtr instrumentTodo(const Project& song, const Track& track);

// These two take null for no instrument.
SourceKind sourceKind(const PluginPtr& plugin);
std::string sourceKey(const PluginPtr& plugin);

// Of a choice key or a source key.
std::string keyLabel(std::string_view key);

struct InstalledInstrument {
    std::string key;
    std::string label;
    std::string vendor;
    PluginFormat format;

    bool operator==(const InstalledInstrument&) const = default;
};

// What the target can load: the Audio Units by maker and name, then for Live the VST3 plug-ins.
std::vector<InstalledInstrument> installed(DAWFormat target);

// New instruments at their default sound. Null for a key that names nothing loadable.
PluginPtr stockPlugin(const StockSynth& synth);
PluginPtr auPlugin(std::string_view key);
PluginPtr vst3Plugin(std::string_view key);

// `choices` is {"instruments": {id: key}, "devices": {source key: key}}. Each change goes on the to-do list, and a
// choice that the target cannot load gives a warning.
void apply(Project& song, DAWFormat target, const Json& choices, const TrackNumbers& numbers);

}  // namespace trell::InstMap

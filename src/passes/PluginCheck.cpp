/*
 * Checks the Audio Units in the channels of a song against those installed, and swaps or removes
 * the ones that are missing. resolve takes the tracks and then the master; resolveChain rebuilds a
 * channel's list from the plug-ins that resolvePlugin lets stay. A missing unit goes to replaceBy
 * if replacement finds one clear successor, and otherwise to reportLeftOut.
 */
#include "passes/PluginCheck.h"

#include <fmt/core.h>

#include <algorithm>

#include "base/Text.h"
#include "devices/plugins/Twins.h"
#include "platform/Unicode.h"

namespace trell::PluginCheck {
namespace {

void replaceBy(const AU& unit, Project& song, const std::string& track, Plugin& plugin) {
    song.warnings.push_back(fmt::format(
        "plug-in '{}' on '{}' replaced by installed '{}' (settings reset: the old state does not fit the new version)",
        plugin.name, track, unit.name));
    const std::string problem = fmt::format(
        "not installed on this Mac; the installed '{}' is loaded instead, at its default settings", unit.name);
    // The warning and this entry come before the fields below are overwritten, because they
    // describe the plug-in that is missing.
    Todo::plugin(song, track, plugin, problem, Carried::defaultState, song.warnings.back());

    plugin.pluginID = unit.text();
    plugin.name = unit.name;
    plugin.state = freshState(unit);
    plugin.stateExt = ".aupreset";
    plugin.presetName.clear();
}

void reportLeftOut(Project& song, const std::string& track, const Plugin& plugin) {
    song.warnings.push_back(
        fmt::format("plug-in '{}' on '{}' left out: not installed on this Mac", plugin.name, track));
    Todo::plugin(song, track, plugin, "not installed on this Mac, left out", Carried::nothing, song.warnings.back());
}

// Returns whether the plug-in stays in its chain.
bool resolvePlugin(Project& song, const std::string& track, Plugin& plugin, Options options) {
    const auto id = AUIdentifier::parse(plugin.pluginID);
    // Other formats, identifiers that do not parse and Apple's own units stay without a check.
    if (plugin.format != PluginFormat::au || !id || id->manufacturer == AUMaker::apple) return true;
    const std::vector<AU> units = installed(id->type, id->manufacturer);
    // The list was already asked for by type and manufacturer, so the subtype alone settles the
    // match.
    if (std::ranges::count(units, id->subtype, &AU::subtype) > 0) return true;
    if (options.liveMidiFX && VST3Twins::midiFxTwin(plugin.pluginID, plugin.name, plugin.vendor)) return true;

    if (const auto unit = options.replace ? replacement(*id, plugin.name, units) : std::nullopt) {
        replaceBy(*unit, song, track, plugin);
        return true;
    }
    reportLeftOut(song, track, plugin);
    return false;
}

void resolveChain(Project& song, const std::string& track, Channel& channel, Options options) {
    std::vector<PluginPtr> kept;
    for (const PluginPtr& plugin : channel.plugins) {
        if (resolvePlugin(song, track, *plugin, options)) kept.push_back(plugin);
    }
    channel.plugins = std::move(kept);
}

}  // namespace

void resolve(Project& song, Options options) {
    for (const TrackPtr& track : song.allTracks()) resolveChain(song, track->name, *track->channel, options);
    resolveChain(song, "Master", *song.master, options);
}

// Ignoring case, a missing "Reverb" is replaced by "Reverb 2" if that is the maker's one unit
// starting so. With "Reverb 2" and "Reverb 3" both installed the choice is unclear, and the result
// is empty.
std::optional<AU> replacement(const AUIdentifier& missing, std::string_view name, const std::vector<AU>& units) {
    constexpr size_t fewestCharacters = 3;
    const std::string start = Unicode::lowercased(trimmed(name, blanks));
    // A very short name would begin too many others by chance.
    if (Unicode::characterCount(start) < fewestCharacters) return std::nullopt;
    const auto continuesIt = [&](const AU& unit) {
        return unit.type == missing.type && unit.manufacturer == missing.manufacturer &&
               Unicode::lowercased(unit.name).starts_with(start);
    };
    if (std::ranges::count_if(units, continuesIt) != 1) return std::nullopt;
    return *std::ranges::find_if(units, continuesIt);
}

}  // namespace trell::PluginCheck

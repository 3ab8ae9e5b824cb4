/*
 * Rates the devices that a built-in effect can become, picks a default and carries the user's
 * choices into the song. `commonFunctions` looks up the source key and the target key in the
 * document, and `match` and `shared` turn what it finds into ratings. `defaultKey` and `targets`
 * rank the candidates by these, and `apply` accepts a device only from that ranking. Depending on
 * the choice, `apply` sets the stock's `target`, removes the plug-in or adds a warning.
 */
#include "passes/choices/FXMap.h"

#include <fmt/core.h>

#include <set>

#include "base/Collections.h"
#include "devices/stock/LiveCatalogue.h"
#include "devices/stock/LogicTranslation.h"

namespace trell::FXMap {
namespace {

using StockFX::livePrefix;
constexpr std::string_view logicPrefix = "logic.";

std::string liveKey(std::string_view deviceClass) { return fmt::format("{}{}", livePrefix, deviceClass); }

// Empty for a device that the document does not have.
std::string_view deviceID(std::string_view key) {
    const auto found = std::ranges::find(data().devices, key, &Device::nativeKey);
    // Untranslated devices have an empty `nativeKey`, so without this check an empty key would
    // find the first of them.
    return key.empty() || found == data().devices.end() ? "" : found->id;
}

// In the document's order.
std::vector<Role> commonFunctions(std::string_view source, std::string_view target) {
    const std::string_view sourceID = deviceID(source);
    const std::string_view targetID = deviceID(target);
    std::vector<Role> roles;
    for (const Function& function : data().functions) {
        // The note comes from the target's match; the source only has to appear in the same
        // function.
        const auto served = std::ranges::find(function.matches, targetID, &Match::device);
        if (served == function.matches.end() || std::ranges::count(function.matches, sourceID, &Match::device) == 0)
            continue;
        roles.push_back({function.tier, std::string(function.name), std::string(served->note)});
    }
    return roles;
}

// A target other than Logic is treated as Live, so `apply` checks `apps` before it gets here.
std::set<std::string> devicesOfKind(std::string_view kind, DAWFormat target) {
    std::set<std::string> keys;
    if (target == DAWFormat::logic) {
        for (const auto& [key, device] : StockFX::logicDevices()) {
            if (device.kind == kind) keys.insert(device.pluginID());
        }
    } else {
        for (const auto& [deviceClass, classKind] : StockFX::liveKind) {
            if (classKind == kind) keys.insert(liveKey(deviceClass));
        }
    }
    return keys;
}

void listEffects(const Channel& channel, const std::optional<std::string>& channelID, const std::string& track,
                 std::vector<Effect>& listed) {
    for (size_t index = 0; index < channel.plugins.size(); ++index) {
        const PluginPtr& plugin = channel.plugins[index];
        if (!plugin->stock || StockFX::isInstrument(plugin->stock)) continue;
        // The number is the position in the whole chain, skipped plug-ins included: if channel "2"
        // holds an instrument, an effect, a plug-in without a stock and another effect, the IDs
        // are "2.2" and "2.4".
        const auto id = channelID ? std::optional(fmt::format("{}.{}", *channelID, index + 1)) : std::nullopt;
        listed.push_back({id, track, plugin});
    }
}

// An `Effect` holds its track's name but not its channel, so the plug-in is removed from the
// master and from every track's channel.
void dropEffect(Project& song, const Effect& effect) {
    removePlugin(*song.master, effect.plugin);
    for (const TrackPtr& track : song.allTracks()) removePlugin(*track->channel, effect.plugin);
    reportDropped(song, effect.track, *effect.plugin);
}

}  // namespace

// A device without a known name shows its key without the prefix, and a key with neither prefix
// comes back as it is.
std::string label(std::string_view key) {
    if (key == drop) return "Leave out";
    if (key.starts_with(logicPrefix)) {
        const StockFX::LogicDevice* device = StockFX::byPluginID(key);
        return device ? device->name : std::string(key.substr(logicPrefix.size()));
    }
    if (!key.starts_with(livePrefix)) return std::string(key);
    const std::string_view deviceClass = key.substr(livePrefix.size());
    return std::string(lookUp(data().liveNames, deviceClass).value_or(deviceClass));
}

bool needsMissingSuite(std::string_view key) {
    using namespace StockFX;
    return key.starts_with(livePrefix) && contains(liveSuiteTags, key.substr(livePrefix.size())) && !liveSuite();
}

bool isDeviceKey(std::string_view key) { return key.starts_with(logicPrefix) || key.starts_with(livePrefix); }

std::string sourceKey(const Stock& stock) { return isDeviceKey(stock.source) ? stock.source : ""; }

Role match(std::string_view source, std::string_view target) {
    if (source == target) return {Tier::same};
    const std::vector<Role> roles = commonFunctions(source, target);
    // The first of equal tiers wins, so the document's order decides: B "Delay", A "Width", A
    // "Chorus" gives "Width", while `shared` lists "Chorus" first.
    return roles.empty() ? Role() : *std::ranges::min_element(roles, {}, &Role::tier);
}

std::vector<Role> shared(std::string_view source, std::string_view target) {
    if (source == target) return {};
    std::vector<Role> roles = commonFunctions(source, target);
    sortBy(roles, [](const Role& role) { return std::pair(role.tier, role.function); });
    return roles;
}

std::string translatedKey(Stock stock, DAWFormat target) {
    // Cleared on the by-value copy, so that an earlier choice cannot steer the result and the
    // caller's stock keeps its target.
    stock.target.clear();
    return target == DAWFormat::logic ? StockFX::logicDevice(stock).pluginID() : liveKey(StockFX::liveTag(stock));
}

std::string defaultKey(const Stock& stock, DAWFormat target) {
    const std::string translated = translatedKey(stock, target);
    const std::string source = sourceKey(stock);
    if (source.empty() || match(source, translated).tier != Tier::unknown) return translated;
    // A device rated against the source serves better than one that nobody rated, unless its edition is missing.
    std::optional<std::pair<Tier, std::string>> best;
    for (const std::string& key : devicesOfKind(stock.kind, target)) {
        const Tier tier = match(source, key).tier;
        // `Tier::none` is a rating too, so a device with it still replaces an unrated translated
        // one. If no device passes, the translated one is returned, whether or not it needs Suite.
        if (tier == Tier::unknown || needsMissingSuite(key)) continue;
        if (!best || std::pair(tier, label(key)) < std::pair(best->first, label(best->second))) best = {tier, key};
    }
    return best ? best->second : translated;
}

std::vector<std::string> targets(const Stock& stock, DAWFormat target) {
    const std::string first = defaultKey(stock, target);
    std::set<std::string> candidates = devicesOfKind(stock.kind, target);
    // The default and the translated device are added in case the list for this kind lacks them.
    // The set merges duplicates, and the result has at least one key.
    candidates.insert(first);
    candidates.insert(translatedKey(stock, target));
    std::vector<std::string> keys(candidates.begin(), candidates.end());
    sortBy(keys, [&](const std::string& key) {
        // False sorts before true, which keeps the default in front even when another device has a
        // better tier; `rowFor` relies on that.
        return std::tuple(key != first, match(sourceKey(stock), key).tier, label(key));
    });
    return keys;
}

std::vector<Effect> effects(const Project& song, const TrackNumbers& numbers) {
    std::vector<Effect> listed;
    for (const TrackPtr& track : song.allTracks())
        listEffects(*track->channel, numbers.idOf(*track), track->name, listed);
    listEffects(*song.master, "master", "Master", listed);
    return listed;
}

void apply(Project& song, DAWFormat target, const Json& choices, const TrackNumbers& numbers) {
    const Choices chosen(choices, "effects");
    noteUnreadChoices(song, target, choices, chosen, "effect", "effects");
    if (!contains(apps, target)) return;
    // Listed once, before any change: IDs count positions, so dropping "2.1" must not turn the old
    // "2.2" into "2.1".
    const std::vector<Effect> listed = effects(song, numbers);
    std::set<std::string> known;
    for (const Effect& effect : listed) {
        if (effect.id) known.insert(*effect.id);
    }
    noteUnknownRows(song, chosen, known, "effect", "effect");
    for (const Effect& effect : listed) {
        Stock& stock = *effect.plugin->stock;
        const std::string choice = chosen.choiceFor(effect.id, sourceKey(stock));
        if (choice.empty()) {
            // The better rated device that the plan offers first is the one written.
            if (stock.target.empty() && defaultKey(stock, target) != translatedKey(stock, target)) {
                // A target that is already set is kept, and an empty one stays empty when the
                // translation arrives at the default by itself.
                stock.target = defaultKey(stock, target);
            }
            continue;
        }
        if (choice == drop) {
            dropEffect(song, effect);
        } else if (contains(targets(stock, target), choice)) {
            stock.target = choice;
        } else {
            song.warnings.push_back(
                fmt::format("effect choice '{}' for '{}' on '{}' is not {} {} device for {}; the default is used",
                            choice, effect.plugin->name, effect.track, target == DAWFormat::ableton ? "an" : "a",
                            rawValue(target), stock.kind));
        }
    }
}

}  // namespace trell::FXMap

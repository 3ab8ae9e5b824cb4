/*
 * Adds a replacement device to to-do entries when the target is Logic or Live. A built-in device
 * of the other one of the two, or a Reason device, goes through the closest-device lookups; what
 * fits neither case is looked up among the installed Audio Units. Each route yields a device and a
 * sentence, which suggest writes to the entry unless the device is empty or the problem text
 * already names it.
 */
#include "passes/TodoSuggestions.h"

#include <fmt/core.h>

#include "base/Text.h"
#include "devices/plugins/AudioUnits.h"
#include "devices/plugins/NameKeys.h"
#include "passes/ClosestDevices.h"

namespace trell::TodoSuggestions {
namespace {

// "effect" stands twice because effects and music effects are separate Audio Unit types, so
// installedAU goes on after its first match.
constexpr std::pair<std::string_view, std::string_view> auTypes[] = {
    {"instrument", AUType::instrument},
    {"effect", AUType::effect},
    {"effect", AUType::musicEffect},
    {"midi_fx", AUType::midiEffect},
};

struct Suggestion {
    std::string device;  // empty when there is nothing to suggest
    std::string sentence;
};

std::string_view appWord(DAWFormat target) { return target == DAWFormat::ableton ? "Live" : "Logic"; }

Suggestion builtIn(std::string_view name, DAWFormat target) {
    const std::string device = target == DAWFormat::ableton ? liveSuggestion(name) : std::string(name);
    return {device, fmt::format("Closest in {}: {}.", appWord(target), device)};
}

Suggestion suggestionFor(const Todo& entry, DAWFormat target) {
    const bool toLive = target == DAWFormat::ableton;
    if (!entry.device.empty() && entry.sourceApp.starts_with(toLive ? "Logic" : "Ableton")) {
        return builtIn(toLive ? closestInLive(entry.device) : closestInLogic(entry.device), target);
    }
    if (!entry.device.empty() && entry.sourceApp == "Reason") {
        const ClosestPair closest = reasonPair(entry.device, entry.kind);
        return builtIn(toLive ? closest.live : closest.logic, target);
    }
    // An empty unit still gets a sentence here; suggest skips the entry on the empty device before
    // using it.
    const std::string unit = installedAU(entry.kind, entry.vst3Name, entry.vst3Vendor);
    return {unit, fmt::format("Its Audio Unit is installed on this Mac: load {} instead.", unit)};
}

}  // namespace

void suggest(Project& song, DAWFormat target) {
    if (target != DAWFormat::logic && target != DAWFormat::ableton) return;
    for (const TodoPtr& entry : song.todo) {
        if (!entry->suggestion.empty()) continue;
        const auto [device, sentence] = suggestionFor(*entry, target);
        if (device.empty()) continue;
        // Stops advice to load what the problem text says was already written in the device's
        // place.
        if (containsText(entry->problem, fmt::format("written as {}'s {}", appWord(target), device))) continue;
        entry->suggestion = device;
        entry->action += entry->action.empty() ? sentence : ' ' + sentence;
    }
}

std::string installedAU(std::string_view kind, std::string_view name, std::string_view vendor) {
    const std::string wanted = VST3Twins::normName(name);
    const std::string wantedVendor = VST3Twins::normVendor(vendor);
    // An empty name would match units whose own names normalise to nothing.
    if (wanted.empty()) return "";
    // Ordered by identifier, so among several matches the lowest identifier wins, whatever order
    // the units are listed in.
    std::map<AUIdentifier, std::string> names;
    for (const auto& [todoKind, type] : auTypes) {
        if (todoKind != kind) continue;
        for (const PluginCheck::AU& unit : PluginCheck::installedAll(type)) {
            if (unit.manufacturer == AUMaker::apple || VST3Twins::normName(unit.name) != wanted) continue;
            if (wantedVendor.empty() || VST3Twins::normVendor(unit.vendor) == wantedVendor)
                names.emplace(unit, unit.name);
        }
    }
    return names.empty() ? "" : names.begin()->second;
}

}  // namespace trell::TodoSuggestions

// How the to-do list names devices and their presets.

#include <fmt/core.h>

#include "base/Collections.h"
#include "base/Text.h"
#include "model/BuiltInDevices.h"
#include "model/Plugin.h"
#include "model/Todo.h"
#include "platform/Unicode.h"

namespace trell {
namespace {

// In lower case, as `presetOf` compares them with the lowered name.
constexpr std::string_view presetExts[] = {".pst", ".aupreset", ".vstpreset", ".fxp", ".adv", ".adg", ".patch", ".exs"};
// Whole names, in lower case, that say nothing about the sound.
constexpr std::string_view noPreset[] = {"",          "#custom#", "#custom", "#default",
                                         "#default#", "default",  "init",    "untitled"};

// Goes by shape alone: any four characters without a space count as a code, which `label` then
// does not show as a vendor.
bool isManufacturerCode(std::string_view vendor) {
    return Unicode::characterCount(vendor) == 4 && !containsText(vendor, " ");
}

}  // namespace

// The first row that lists the stored name wins; a name in no row comes back unchanged, so the
// caller always has something to show.
std::string Todo::logicName(std::string_view stored) {
    const auto rows = BuiltIn::logicRows();
    const auto found = std::ranges::find_if(
        rows, [&](const BuiltIn::LogicRow& row) { return !stored.empty() && contains(row.stored, stored); });
    return found == rows.end() ? std::string(stored) : BuiltIn::todoName(*found);
}

std::string Todo::liveName(std::string_view deviceClass) {
    const auto rows = BuiltIn::liveRows();
    const auto found = std::ranges::find_if(
        rows, [&](const BuiltIn::LiveRow& row) { return !deviceClass.empty() && row.deviceClass == deviceClass; });
    return std::string(found == rows.end() ? deviceClass : found->name);
}

// Logic is matched by prefix, so "Logic Pro" counts too, while Reason must match exactly. For Live
// the identity is the device class from the plug-in ID: "live.Echo" gives "Echo".
std::string Todo::deviceOf(const Plugin& plugin) {
    constexpr std::string_view livePrefix = "live.";
    if (plugin.format != PluginFormat::native) return "";
    if (plugin.sourceApp.starts_with("Logic")) return logicName(plugin.name);
    if (plugin.sourceApp.starts_with("Ableton") && plugin.pluginID.starts_with(livePrefix)) {
        return plugin.pluginID.substr(livePrefix.size());
    }
    return plugin.sourceApp == "Reason" ? plugin.name : "";
}

std::string Todo::label(const Plugin& plugin) {
    if (const std::string device = deviceOf(plugin); !device.empty()) {
        if (plugin.sourceApp.starts_with("Logic")) return device;
        // A Live device whose name is just its class gets the name that Live shows for it; any
        // other name is kept.
        return plugin.name == device && plugin.sourceApp.starts_with("Ableton") ? liveName(device) : plugin.name;
    }
    const std::string vendor = trimmed(plugin.vendor, blanks);
    // Only a vendor that tells the user something follows the name in brackets.
    if (vendor.empty() || lowerASCII(vendor) == "apple" || isManufacturerCode(vendor)) return plugin.name;
    return fmt::format("{} ({})", plugin.name, vendor);
}

std::string Todo::presetOf(const Plugin& plugin) {
    std::string preset = trimmed(plugin.presetName, blanks);
    // Each extension is tried once, in the order of the table, and the rest is compared
    // afterwards: "Init.fxp" becomes "Init", which counts as no preset, and "Warm Pad.aupreset"
    // becomes "Warm Pad".
    for (const std::string_view extension : presetExts) {
        if (lowerASCII(preset).ends_with(extension)) preset.resize(preset.size() - extension.size());
    }
    return contains(noPreset, lowerASCII(preset)) ? "" : preset;
}

// Besides native devices, plug-ins with Apple as vendor or an ID ending in ":appl" count as built
// in. Where the source application is not known, a general phrase stands in that still reads well
// in the sentence `missing` makes.
std::string Todo::builtIn(const Plugin& plugin) {
    const bool native = plugin.format == PluginFormat::native;
    if (!native && !plugin.pluginID.ends_with(":appl") && lowerASCII(plugin.vendor) != "apple") return "";
    if (!plugin.sourceApp.empty()) return plugin.sourceApp;
    return native ? "the source app" : "Apple's apps";
}

std::string Todo::missing(const Plugin& plugin, std::string_view targetApp, const std::string& fallback) {
    const std::string owner = builtIn(plugin);
    if (owner.empty()) return fallback;
    // The names must be spelled alike for this case; otherwise the text says that the target lacks
    // the device.
    if (owner == targetApp) return owner + "'s own device, which the converter does not recreate";
    return fmt::format("built into {}, not available in {}", owner, targetApp);
}

}  // namespace trell

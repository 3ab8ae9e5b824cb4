// The instruments that the user can choose.

#include <fmt/core.h>

#include <set>

#include "base/Collections.h"
#include "base/Text.h"
#include "devices/plugins/AudioUnits.h"
#include "devices/plugins/InstalledVST3.h"
#include "devices/plugins/VST3Preset.h"
#include "devices/stock/LiveCatalogue.h"
#include "devices/stock/LogicDevice.h"
#include "devices/stock/Schema.h"
#include "model/BuiltInDevices.h"
#include "passes/choices/FXMap.h"
#include "passes/choices/InstMap.h"
#include "platform/Unicode.h"

namespace trell::InstMap {
namespace {

using PluginCheck::AU;

// Named by their device records.
const std::vector<StockSynth>& stockSynths() {
    // Built once, at the first call, and never changed afterwards. `stock` hands out pointers into
    // this vector, so adding or removing elements later could leave them dangling.
    static const auto synths = [] {
        const StockFX::LogicDevice& retroSynth = StockFX::logicDevices().at(StockFX::LogicKey::retroSynth);
        const BuiltIn::LiveRow& drift = BuiltIn::row(BuiltIn::Live::drift);
        return std::vector<StockSynth>{
            {DAWFormat::logic, "Logic", retroSynth.pluginID(), retroSynth.name, "Apple"},
            {DAWFormat::ableton, "Live", fmt::format("{}{}", StockFX::livePrefix, drift.deviceClass),
             std::string(drift.name), "Ableton"},
        };
    }();
    // Every caller gets the same vector, by reference.
    return synths;
}

// Subtypes are four characters long, so "dls " needs its trailing blank to match.
constexpr std::pair<std::string_view, std::string_view> appleNames[] = {
    {"dls ", "DLSMusicDevice"}, {"samp", "AUSampler"}, {"msyn", "AUMIDISynth"}};

// Holds choice keys and source keys together, because `keyLabel` takes both: "sampler" and
// "external" are what `sourceKey` gives for such tracks.
constexpr std::pair<std::string_view, const char*> fixedLabels[] = {
    {keep, "Default"}, {drop, "Leave empty"}, {"sampler", "Samplers"}, {"external", "External Instrument"}};

// Only units with Apple's manufacturer code are looked up, so another maker's unit with the
// subtype "samp" keeps its own name.
std::string labelOf(const AU& unit) {
    if (unit.manufacturer != AUMaker::apple) return unit.name;
    return std::string(lookUp(appleNames, unit.subtype).value_or(unit.name));
}

std::string vendorOf(const AU& unit) { return unit.vendor.empty() ? unit.manufacturer : unit.vendor; }

// A key without the prefix and a key that does not parse give the same empty result, so callers
// need one test only.
std::optional<AUIdentifier> auIDOf(std::string_view key) {
    return key.starts_with(auPrefix) ? AUIdentifier::parse(key.substr(auPrefix.size())) : std::nullopt;
}

// The list is already narrowed to the type, which leaves subtype and manufacturer to compare. The
// result is a copy that the caller may change, as `auPlugin` does with the name.
std::optional<AU> installedUnit(const AUIdentifier& id) {
    for (const AU& unit : PluginCheck::installedAll(id.type)) {
        if (unit.subtype == id.subtype && unit.manufacturer == id.manufacturer) return unit;
    }
    return std::nullopt;
}

// Apple's units come with the system, so they need not be found.
AU appleUnit(const AUIdentifier& id) {
    // Only the display name is trimmed. The identifier keeps its blanks, since `labelOf` and the
    // plug-in's own identifier need the full code.
    const std::string code = trimmed(id.subtype, blanks);
    return {id, code.empty() ? "Apple AU" : code, "Apple"};
}

std::optional<VST3Twins::VST3Class> installedVST3(std::string_view key) {
    if (!key.starts_with(vst3Prefix)) return std::nullopt;
    // Upper case lets a choice written with small hexadecimal letters match a class listed in
    // capitals.
    const std::string cid = upperASCII(key.substr(vst3Prefix.size()));
    for (const auto& each : VST3Twins::installedInstruments()) {
        if (each.cid == cid) return each;
    }
    return std::nullopt;
}

// An Audio Unit has a label only while it is installed. A VST3 class gets a second lookup by its
// identifier, so a song's plug-in that is absent from the installed list may still be named.
std::optional<std::string> pluginLabel(std::string_view key) {
    if (const auto id = auIDOf(key)) {
        if (const auto unit = installedUnit(*id)) return labelOf(*unit);
    } else if (key.starts_with(vst3Prefix)) {
        if (const auto found = installedVST3(key)) return found->name;
        if (const auto found = VST3Twins::classOf(key.substr(vst3Prefix.size()))) return found->name;
    }
    return std::nullopt;
}

// Fills in only what all new instruments share; state and stock data are left to the caller. The
// role is what makes `instrument` find the result in a chain.
PluginPtr newInstrument(PluginFormat format, std::string pluginID, std::string name, std::string vendor) {
    auto plugin = std::make_shared<Plugin>(std::move(name));
    plugin->format = format;
    plugin->role = PluginRole::instrument;
    plugin->pluginID = std::move(pluginID);
    plugin->vendor = std::move(vendor);
    return plugin;
}

}  // namespace

// The pointer stays valid for the rest of the program, as the list behind it is static.
const StockSynth* stock(DAWFormat target) {
    const auto& synths = stockSynths();
    const auto synth = std::ranges::find(synths, target, &StockSynth::target);
    return synth == synths.end() ? nullptr : &*synth;
}

std::string stockLabel(DAWFormat target) { return stock(target) ? stock(target)->name : "its own synth"; }

// Goes from the exact to the general. The synths must come before the test for `livePrefix`,
// because the key of Live's own synth starts with that prefix too.
std::string keyLabel(std::string_view key) {
    if (const auto label = lookUp(fixedLabels, key)) return *label;
    for (const StockSynth& synth : stockSynths()) {
        if (key == synth.key) return synth.name;
    }
    if (const auto label = pluginLabel(key)) return *label;
    if (key.starts_with(StockFX::livePrefix)) return FXMap::label(key);
    // Cuts after the first separator only, so "native:My.Synth" becomes "My.Synth". The prefixes
    // just tested guarantee that there is one.
    if (key.starts_with("logic.") || key.starts_with("native:")) key.remove_prefix(key.find_first_of(".:") + 1);
    return std::string(key);
}

std::vector<InstalledInstrument> installed(DAWFormat target) {
    if (!contains(apps, target)) return {};
    std::vector<InstalledInstrument> rows;
    for (const AU& unit : PluginCheck::installedAll(AUType::instrument)) {
        rows.push_back({std::string(auPrefix) + unit.text(), labelOf(unit), vendorOf(unit), PluginFormat::au});
    }
    // The key comes last to settle ties, so units with equal maker and label have a fixed order.
    sortBy(rows, [](const InstalledInstrument& row) {
        return std::tuple(Unicode::lowercased(row.vendor), Unicode::lowercased(row.label), row.key);
    });
    // These are added after the sort, so they follow the Audio Units in the order in which they
    // were listed.
    if (target == DAWFormat::ableton) {
        for (const auto& [cid, name, vendor] : VST3Twins::installedInstruments()) {
            rows.push_back({std::string(vst3Prefix) + cid, name, vendor.empty() ? "VST3" : vendor, PluginFormat::vst3});
        }
    }
    // A choice names one key, so a unit installed twice is offered once, in its first place.
    std::set<std::string> listed;
    // Must run after the sorting, so that the row kept is the first one shown. The set copies the
    // key before the row is moved away.
    std::vector<InstalledInstrument> firsts;
    for (InstalledInstrument& row : rows) {
        if (listed.insert(row.key).second) firsts.push_back(std::move(row));
    }
    return firsts;
}

// The key is both the plug-in's identifier and part of its stock record.
PluginPtr stockPlugin(const StockSynth& synth) {
    const PluginPtr plugin = newInstrument(PluginFormat::native, synth.key, synth.name, synth.vendor);
    plugin->sourceApp = displayName(synth.target);
    plugin->stock = StockFX::newStock("synth", synth.key, {});
    return plugin;
}

PluginPtr auPlugin(std::string_view key) {
    const auto id = auIDOf(key);
    if (!id || id->type != AUType::instrument || !id->isWellFormed()) return nullptr;
    // Apple's units are built from the key alone, while any other maker's unit has to be installed
    // or the choice fails.
    auto unit = id->manufacturer == AUMaker::apple ? appleUnit(*id) : installedUnit(*id);
    if (!unit) return nullptr;
    // Set before the next steps, so that the plug-in and its fresh state both start from the label
    // shown to the user.
    unit->name = labelOf(*unit);
    const PluginPtr plugin = newInstrument(PluginFormat::au, id->text(), unit->name, vendorOf(*unit));
    plugin->state = PluginCheck::freshState(*unit);
    plugin->stateExt = ".aupreset";
    return plugin;
}

// Takes the identifier from the installed class, not from the key, whose letters may differ in
// case.
PluginPtr vst3Plugin(std::string_view key) {
    const auto found = installedVST3(key);
    if (!found) return nullptr;
    const PluginPtr plugin = newInstrument(PluginFormat::vst3, found->cid, found->name, found->vendor);
    plugin->state = VST3Twins::vstPreset(found->cid, {}, {});
    plugin->stateExt = ".vstpreset";
    return plugin;
}

}  // namespace trell::InstMap

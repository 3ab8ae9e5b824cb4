// Racks: one with a single audible chain gives way to that chain's devices; an Audio Effect Rack keeps its chains.
#include <fmt/core.h>

#include <array>
#include <cmath>
#include <utility>

#include "base/Collections.h"
#include "base/NumberText.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "formats/live/format/Elements.h"
#include "formats/live/read/Devices.h"
#include "formats/live/read/Values.h"

namespace trell::AbletonReader {
namespace {

constexpr int macroCount = 16;
constexpr std::string_view macroChannel = "16";

struct Zone {
    std::string_view name;
    int lowest;
    std::string_view label;
};
constexpr Zone zones[] = {{"KeyRange", 0, "key"}, {"VelocityRange", 1, "velocity"}};

// The rack's one chain, counted over all its lists of chains; none when it has none or several.
XmlElement onlyBranch(XmlElement rack, std::string_view branchName) {
    XmlElement only;
    for (XmlElement list = rack.child("Branches"); list; list = list.nextSibling("Branches")) {
        for (XmlElement branch = list.child(branchName); branch; branch = branch.nextSibling(branchName)) {
            if (only) return {};
            only = branch;
        }
    }
    return only;
}

// A chain whose mixer is there and switched off.
bool chainIsOff(XmlElement branch) {
    const XmlElement mixer = branch.child("MixerDevice");
    const auto speaker = paramValue(mixer.child("Speaker"));
    return mixer && speaker && !isTrue(speaker);
}

std::vector<std::string> chainNotes(XmlElement branch) {
    std::vector<std::string> notes;
    if (const XmlElement mixer = branch.child("MixerDevice")) {
        const double volume = numberOf(paramValue(mixer.child("Volume"))).value_or(1);
        if (std::abs(volume - 1) > 0.0001) {
            notes.push_back(fmt::format("its chain volume {:+.1f} dB is not carried over", dbFromGain(volume, -140)));
        }
        const double pan = numberOf(paramValue(mixer.child("Panorama"))).value_or(0);
        if (std::abs(pan) > 0.0001) notes.push_back(fmt::format("its chain pan {:+.0f} is not carried over", 50 * pan));
    }
    for (const Zone& zone : zones) {
        const XmlElement range = branch.child("ZoneSettings").child(zone.name);
        if (!range) continue;
        const int low = wholeOr(numberOf(range.value("Min")), zone.lowest);
        const int high = wholeOr(numberOf(range.value("Max")), 127);
        if (low > zone.lowest || high < 127) {
            notes.push_back(fmt::format("its chain's {} zone {} … {} is not carried over (it plays everywhere)",
                                        zone.label, low, high));
        }
    }
    return notes;
}

// A rack's macros that have a value, by index.
using Macros = std::array<std::optional<double>, macroCount>;

// The macro that a child named "MacroControls." and an index stands for, written as Live writes it.
std::optional<int> macroIndex(std::string_view name) {
    constexpr std::string_view prefix = "MacroControls.";
    if (!name.starts_with(prefix)) return std::nullopt;
    // From 0 to 15, without a sign or a leading zero: one digit, or 1 and one more.
    const std::string_view digits = name.substr(prefix.size());
    const auto digit = [&](size_t at) { return static_cast<int>(static_cast<unsigned char>(digits[at]) - '0'); };
    if (digits.size() == 1 && digit(0) >= 0 && digit(0) <= 9) return digit(0);
    if (digits.size() == 2 && digit(0) == 1 && digit(1) >= 0 && digit(1) < macroCount - 10) return 10 + digit(1);
    return std::nullopt;
}

// The first child of each macro's name counts, whether or not it has a value.
Macros readMacros(XmlElement rack) {
    Macros macros;
    std::array<bool, macroCount> seen{};
    for (XmlElement kid = rack.firstKid(); kid; kid = kid.nextKid()) {
        const auto index = macroIndex(kid.name());
        if (!index || std::exchange(seen[*index], true)) continue;
        if (const auto value = paramValue(kid)) macros[*index] = numberOf(value).value_or(0);
    }
    return macros;
}

// The parts of a parameter that its bake looks at, and its mapping: its first child of each name.
struct MappedParts {
    XmlElement mapping;  // `KeyMidi`
    MacroMappings::Parameter parameter;
};

MappedParts partsOf(XmlElement parameter) {
    static constexpr std::string_view names[] = {"KeyMidi", "Manual", "ArrangerAutomation", "MidiControllerRange"};
    const auto [mapping, manualValue, arranger, range] = parameter.firstKids(names);
    return {mapping, {.manualValue = manualValue, .arranger = arranger, .range = range}};
}

// A parameter mapped to a macro takes the macro's value as its first automation event.
void bakeParameter(const MacroMappings::Parameter& parameter, const Macros& macros) {
    const XmlElement event = parameter.arranger.child("Events").firstKid();
    const int index = parameter.controller;
    if (parameter.manualValue || !event || !parameter.range) return;
    if (index < 0 || index >= macroCount || !macros[index] || !valueText(event)) return;
    static constexpr std::string_view ends[] = {"Min", "Max"};
    const auto [lowest, highest] = parameter.range.firstKids(ends);
    const double low = numberOr(valueText(lowest), 0);
    const double high = numberOr(valueText(highest), 1);
    event.setAttr("Value", realText(low + *macros[index] / 127 * (high - low)));
}

bool isRack(XmlElement element) { return element.name().ends_with("GroupDevice"); }

XmlElement rackAtOrAbove(XmlElement element) {
    while (element && !isRack(element)) element = element.parent();
    return element;
}

}  // namespace

// A parameter is any element, and its first mapping counts. A macro's mapping names the macro as its controller; a bake
// needs the parameter's own events, and so every parameter that can be baked is found from them. The rack whose macros
// a parameter follows is the innermost that holds it: a rack's own parameters follow those of a rack around it, and a
// rack itself none. A device's parameters share their parent, and with it the rack.
MacroMappings::MacroMappings(std::span<const XmlElement> arrangers) {
    static constexpr std::string_view mappingNames[] = {"Channel", "NoteOrController"};
    XmlElement askedParent;
    XmlElement itsRack;
    for (const XmlElement arranger : arrangers) {
        const XmlElement element = arranger.parent();
        auto [mapping, parameter] = partsOf(element);
        if (parameter.arranger != arranger || !mapping) continue;
        const auto [channel, controller] = mapping.firstKids(mappingNames);
        const char* const channelText = valueText(channel);
        if (!channelText || channelText != macroChannel || isRack(element)) continue;
        if (const XmlElement above = element.parent(); above != askedParent) {
            askedParent = above;
            itsRack = rackAtOrAbove(above);
        }
        if (!itsRack) continue;
        parameter.controller = wholeOr(numberOf(controller.attr("Value")), -1);
        byRack_[itsRack].push_back(parameter);
    }
}

// No bake reads what another writes, so their order does not matter.
void MacroMappings::bake(XmlElement rack) const {
    const auto mapped = byRack_.find(rack);
    if (mapped == byRack_.end()) return;
    const Macros macros = readMacros(rack);
    if (std::ranges::none_of(macros, [](const std::optional<double>& macro) { return macro.has_value(); })) return;
    for (const Parameter& parameter : mapped->second) bakeParameter(parameter, macros);
}

XmlElement singleChainDevices(XmlElement element) {
    const auto rack = lookUp(LiveFormat::racks, element.name());
    if (!rack) return {};
    const XmlElement branch = onlyBranch(element, rack->branch);
    if (!branch || chainIsOff(branch)) return {};
    return branch.child("DeviceChain").child(rack->chain).child("Devices");
}

std::vector<FlatDevice> DeviceReader::flatDevices(const std::vector<XmlElement>& devices, const std::string& where,
                                                  bool rackOn) {
    std::vector<FlatDevice> flat;
    for (const XmlElement element : devices) {
        const XmlElement list = singleChainDevices(element);
        if (!list) {
            flat.push_back({element, rackOn});
            continue;
        }
        const auto rack = lookUp(LiveFormat::racks, element.name());
        const XmlElement branch = list.parent().parent().parent();
        const auto rackSwitch = paramValue(element.child("On"));
        const bool on = rackOn && (!rackSwitch || isTrue(rackSwitch));
        std::string name(element.value("UserName").value_or(""));
        if (name.empty()) name = rack->displayName;
        macroMappings().bake(element);
        const std::vector<std::string> notes = chainNotes(branch);
        const std::vector<XmlElement> inner = list.kids();
        std::string line =
            fmt::format("'{}' on '{}': an {} with one chain: its {} device(s) placed on the track in its place", name,
                        where, rack->displayName, inner.size());
        if (!on) line += " (the rack was off: they are off)";
        if (!notes.empty()) line += "; " + join(notes, "; ");
        warn(line + "; the rack's macros are not kept");
        append(flat, flatDevices(inner, where, on));
    }
    return flat;
}

std::vector<std::vector<PluginPtr>> DeviceReader::rackChains(XmlElement rack, std::string_view trackTag,
                                                             const std::string& where) {
    std::vector<std::vector<PluginPtr>> chains;
    for (const XmlElement branch : rack.all("Branches/AudioEffectBranch")) {
        if (chainIsOff(branch)) continue;
        std::vector<PluginPtr> chain;
        const XmlElement list = branch.child("DeviceChain/AudioToAudioDeviceChain/Devices");
        for (const FlatDevice& flat : flatDevices(list.kids(), where, true)) {
            if (lookUp(LiveFormat::racks, flat.element.name())) return {};
            PluginPtr plugin = device(flat.element, trackTag, false, where);
            if (!plugin->chains.empty()) return {};
            if (!flat.on) plugin->enabled = false;
            chain.push_back(std::move(plugin));
        }
        chains.push_back(std::move(chain));
    }
    if (chains.size() < 2) return {};
    return chains;
}

}  // namespace trell::AbletonReader

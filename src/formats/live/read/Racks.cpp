// Racks: one with a single audible chain gives way to that chain's devices; an Audio Effect Rack keeps its chains.
#include <fmt/core.h>

#include <cmath>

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

// A parameter mapped to a macro takes the macro's value as its first automation event.
void bake(XmlElement parameter, XmlElement mapping, const std::map<int, double>& macros) {
    const XmlElement event = parameter.child("ArrangerAutomation/Events").firstKid();
    if (parameter.child("Manual") || !event || !parameter.child("MidiControllerRange")) return;
    const int index = wholeOr(numberOf(mapping.value("NoteOrController")), -1);
    const auto macro = macros.find(index);
    if (macro != macros.end() && event.attr("Value")) {
        const double low = parameter.dbl("MidiControllerRange/Min", 0);
        const double high = parameter.dbl("MidiControllerRange/Max", 1);
        event.setAttr("Value", realText(low + macro->second / 127 * (high - low)));
    }
}

// Finds the parameters below the rack by their mappings, which few of the elements hold: a parameter is any element
// below the rack, and its first mapping counts, unless a nested rack holds it (a rack that another holds keeps its own
// macros). No bake reads what another writes, so their order does not matter.
void bakeBelow(XmlElement rack, const std::map<int, double>& macros) {
    const auto inNestedRack = [&](XmlElement element) {
        for (XmlElement above = element.parent(); above && above != rack; above = above.parent()) {
            if (above.name().ends_with("GroupDevice")) return true;
        }
        return false;
    };
    for (const XmlElement mapping : rack.descendants("KeyMidi")) {
        const XmlElement parameter = mapping.parent();
        if (parameter == rack || parameter.child("KeyMidi") != mapping || mapping.value("Channel") != macroChannel ||
            inNestedRack(mapping))
            continue;
        bake(parameter, mapping, macros);
    }
}

}  // namespace

void bakeMacros(XmlElement rack) {
    std::map<int, double> macros;
    for (int index = 0; index < macroCount; ++index) {
        const auto value = paramValue(rack.child(fmt::format("MacroControls.{}", index)));
        if (value) macros[index] = numberOf(value).value_or(0);
    }
    if (!macros.empty()) bakeBelow(rack, macros);
}

XmlElement singleChainDevices(XmlElement element) {
    const auto rack = lookUp(LiveFormat::racks, element.name());
    if (!rack) return {};
    const std::vector<XmlElement> branches = element.all(fmt::format("Branches/{}", rack->branch));
    if (branches.size() != 1 || chainIsOff(branches.front())) return {};
    return branches.front().child(fmt::format("DeviceChain/{}/Devices", rack->chain));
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
        bakeMacros(element);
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

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "base/Collections.h"
#include "base/NumberText.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "devices/plugins/ExternalInst.h"
#include "devices/plugins/StateTransfer.h"
#include "devices/stock/DAWprojectDevices.h"
#include "formats/dawproject/format/Numbers.h"
#include "formats/dawproject/format/Records.h"
#include "formats/dawproject/write/Writer.h"
#include "platform/Deflate.h"

namespace trell::DAWprojectWriter {

using DAWproject::fmtNum;

namespace {

std::string_view elementOf(const Plugin& plugin) {
    if (plugin.eq) return "Equalizer";
    if (plugin.stock) {
        if (const auto name = lookUp(StockFX::dpElements, plugin.stock->kind)) return *name;
    }
    switch (plugin.format) {
        case PluginFormat::au: return "AuPlugin";
        case PluginFormat::vst3: return "Vst3Plugin";
        case PluginFormat::vst2: return "Vst2Plugin";
        case PluginFormat::clap: return "ClapPlugin";
        case PluginFormat::native: return "Device";
    }
    return "Device";
}

std::string todoKind(PluginRole role) {
    switch (role) {
        case PluginRole::instrument: return "instrument";
        case PluginRole::audioFX: return "effect";
        case PluginRole::noteFX: return "midi_fx";
    }
    return "effect";
}

}  // namespace

std::optional<int64_t> paramIDInt(std::string_view text) {
    std::optional<int64_t> value;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const std::string_view rest = text.substr(2);
        if (!rest.empty() && rest[0] == '+') {
            value = parseInteger(rest.substr(1), 16);
        } else {
            value = parseInteger(rest, 16);
        }
    } else if (!text.empty()) {
        value = parseInteger(text.front() == '+' ? text.substr(1) : text);
    }
    if (!value || *value < -2147483648LL || *value > 4294967295LL) return std::nullopt;
    return *value > 2147483647LL ? *value - 4294967296LL : *value;
}

std::string Writer::trackNameOf(const Channel& channel) const { return plan_->trackName(channel); }

std::string Writer::channelEl(XmlElement parent, const Channel& channel, const std::string& role,
                              const std::string& destination, bool companion) {
    const std::string channelID = id();
    const XmlElement element = parent.append("Channel");
    element.setAttr("audioChannels", std::to_string(channel.audioChannels));
    if (!destination.empty()) element.setAttr("destination", destination);
    element.setAttr("role", role).setAttr("solo", channel.solo && !companion ? "true" : "false");
    element.setAttr("id", channelID);
    devices(element, channel);
    const std::string muteID = id();
    element.append("Mute")
        .setAttr("value", companion || channel.mute ? "true" : "false")
        .setAttr("id", muteID)
        .setAttr("name", "Mute");
    const XmlElement pan = real(element, "Pan", (channel.pan + 1) * 0.5, "normalized", 0, 1, "Pan");
    channels_.emplace_back(element, &channel);
    const double volume = std::isnan(channel.volume) ? 0 : std::clamp(channel.volume, 0.0, 2.0);
    const XmlElement fader = real(element, "Volume", volume, "linear", 0, 2, "Volume");
    const std::string key = objectKey(channel);
    paramIDs_[key + "|mute"] = muteID;
    paramIDs_[key + "|pan"] = std::string(pan.attr("id").value_or(""));
    paramIDs_[key + "|volume"] = std::string(fader.attr("id").value_or(""));
    return channelID;
}

void Writer::devices(XmlElement channelElement, const Channel& channel) {
    if (channel.plugins.empty()) return;
    const XmlElement list = channelElement.append("Devices");
    for (const PluginPtr& plugin : channel.plugins) device(list, channel, plugin);
}

void Writer::todoFor(const Channel& channel, const Plugin& plugin, const std::string& problem,
                     const std::string& actionKey, bool nameVST3) {
    const std::string device = Todo::deviceOf(plugin);
    const TodoPtr entry = Todo::add(song_, Todo{.track = trackNameOf(channel),
                                                .kind = todoKind(plugin.role),
                                                .what = Todo::label(plugin),
                                                .problem = problem,
                                                .action = Todo::actions(actionKey),
                                                .preset = Todo::presetOf(plugin),
                                                .sourceApp = device.empty() ? "" : plugin.sourceApp,
                                                .device = device});
    if (nameVST3 && entry->vst3Name.empty()) {
        entry->vst3Name = plugin.name;
        entry->vst3Vendor = plugin.vendor;
    }
}

void Writer::device(XmlElement list, const Channel& channel, PluginPtr plugin) {
    if (plugin->sampler) {
        plugin = samplerDevice(*plugin, channel);
        if (!plugin) return;
    }
    DeviceWrite d{channel, plugin};
    const bool isAU = plugin->format == PluginFormat::au && !plugin->sampler;
    if (options_.preferVST3 && isAU) d.twin = VST3Twins::find(plugin->pluginID, plugin->name, plugin->vendor);
    d.id = id();
    d.element = deviceElement(list, d);
    std::vector<AutomationPtr> automated = automatedParameters(channel, plugin);

    std::optional<std::string> twinState;
    if (d.twin) {
        twinState = writeTwin(*plugin, channel, *d.twin, d.id);
        twinned_.insert(plugin->serial());
        automated.clear();  // Audio Unit and VST3 parameter ids differ
    } else if (options_.preferVST3 && isAU && plugin->pluginID != "aumu:samp:appl") {
        todoFor(channel, *plugin,
                "an Audio Unit whose VST3 was not found on this Mac (one under another name, or whose class id cannot "
                "be read, is not matched): Bitwig and Cubase cannot load it",
                todoKind(plugin->role));
    } else if (plugin->format == PluginFormat::native && !StockFX::dpDescribes(*plugin) && !plugin->partOfPrevious) {
        // A device that completes the one before it is left out with that one, whose own entry says so.
        const std::string app = plugin->sourceApp.empty() ? "the source app" : plugin->sourceApp;
        Todo::plugin(song_, trackNameOf(channel), *plugin, app + "'s own device, no counterpart in DAWproject");
    }

    const std::string key = objectKey(*plugin);
    parameters(d, automated);
    const std::string enabledID = id();
    d.element.append("Enabled")
        .setAttr("value", plugin->enabled ? "true" : "false")
        .setAttr("id", enabledID)
        .setAttr("name", "On/Off");
    paramIDs_[key + "|enabled"] = enabledID;
    deviceState(d, twinState);
    if (plugin->eq) equalizer(d.element, *plugin->eq);
    if (plugin->stock) stockValues(d);
    if (plugin->external) records_.external[d.id] = ExternalInst::extEntry(*plugin->external);
    if (!plugin->chains.empty()) {
        song_.warnings.push_back(fmt::format("rack '{}' on '{}' written without the {} inside it", plugin->name,
                                             trackNameOf(channel), counted(std::ssize(plugin->chains), "chain")));
    }
}

XmlElement Writer::deviceElement(XmlElement list, const DeviceWrite& d) {
    const Plugin& plugin = *d.plugin;
    const XmlElement element = list.append(d.twin ? "Vst3Plugin" : elementOf(plugin));
    const std::string vendor = !plugin.vendor.empty()      ? plugin.vendor
                               : !plugin.sourceApp.empty() ? plugin.sourceApp + " built-in"
                                                           : "";
    element.setAttr("deviceID", d.twin ? d.twin->cid : !plugin.pluginID.empty() ? plugin.pluginID : plugin.name);
    element.setAttr("deviceName", d.twin ? d.twin->name : plugin.name);
    element.setAttr("deviceRole", rawValue(plugin.role));
    element.setAttr("deviceVendor", d.twin ? d.twin->vendor : vendor);
    element.setAttr("loaded", plugin.format != PluginFormat::native || StockFX::dpDescribes(plugin) ? "true" : "false");
    element.setAttr("id", d.id).setAttr("name", plugin.name);
    if (!plugin.presetName.empty()) element.setAttr("comment", "preset: " + plugin.presetName);
    return element;
}

std::vector<AutomationPtr> automatedParameters(const Channel& channel, const PluginPtr& plugin) {
    std::vector<AutomationPtr> lanes;
    std::set<std::string> met;
    for (const AutomationPtr& lane : channel.automation) {
        if (lane->target.kind != AutoKind::pluginParam || lane->target.plugin.lock() != plugin) continue;
        // The first lane of a parameter counts, and only a parameter that DAWproject can number.
        if (!met.insert(lane->target.paramID).second || !paramIDInt(lane->target.paramID)) continue;
        lanes.push_back(lane);
    }
    return lanes;
}

void Writer::parameters(const DeviceWrite& d, const std::vector<AutomationPtr>& lanes) {
    if (lanes.empty()) return;
    const XmlElement list = d.element.append("Parameters");
    for (const AutomationPtr& lane : lanes) {
        const AutoTarget& target = lane->target;
        double value = lane->defaultValue.value_or(lane->points.empty() ? 0 : lane->points.front().value);
        value = std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0);
        const XmlElement parameter = real(list, "RealParameter", value, "normalized", 0, 1,
                                          target.paramName.empty() ? "Parameter " + target.paramID : target.paramName);
        parameter.setAttr("parameterID", std::to_string(*paramIDInt(target.paramID)));
        paramIDs_[objectKey(*d.plugin) + "|p|" + target.paramID] = std::string(parameter.attr("id").value_or(""));
    }
}

void Writer::deviceState(const DeviceWrite& d, const std::optional<std::string>& twinState) {
    const Plugin& plugin = *d.plugin;
    if (d.twin) {
        if (!twinState) return;
        d.element.append("State").setAttr("path", *twinState);
        ++counts_["plugins_with_state"];
    } else if (plugin.state) {
        const std::string path = states_.stored(
            statePath(d.id, plugin.name, plugin.stateExt.empty() ? ".bin" : plugin.stateExt, *plugin.state),
            *plugin.state);
        d.element.append("State").setAttr("path", path);
        ++counts_["plugins_with_state"];
    } else if (plugin.format == PluginFormat::vst3) {
        const std::string kind = todoKind(plugin.role);
        todoFor(d.channel, plugin,
                "a VST3 written without its settings (the source holds none): Bitwig leaves such a device out, other "
                "hosts open it at its default",
                kind == "midi_fx" ? kind : kind + "_default", true);
    }
}

void Writer::equalizer(XmlElement device, const Eq& eq) {
    for (const EqBand& band : eq.bands) {
        const XmlElement element = device.append("Band").setAttr("type", rawValue(band.type));
        if (band.type == EqBandType::highPass || band.type == EqBandType::lowPass) {
            const int64_t order = std::max<int64_t>(1, clampToInteger<int64_t>(roundHalfEven(band.slope / 6.0)));
            element.setAttr("order", std::to_string(order));
        }
        real(element, "Freq", band.freq, "hertz");
        if (band.type == EqBandType::lowShelf || band.type == EqBandType::bell || band.type == EqBandType::highShelf)
            real(element, "Gain", band.gain, "decibel");
        real(element, "Q", band.q, "linear");
        element.append("Enabled").setAttr("value", band.enabled ? "true" : "false").setAttr("id", id());
    }
    real(device, "OutputGain", eq.outputGain, "decibel");
    ++counts_["equalizers"];
}

void Writer::stockValues(const DeviceWrite& d) {
    const Stock& stock = *d.plugin->stock;
    for (const StockFX::DPValue& value : StockFX::dpValues(stock)) {
        const XmlElement parameter = d.element.append(value.name);
        if (value.unit == "bool") {
            parameter.setAttr("value", value.value == 0 ? "false" : "true").setAttr("id", id());
        } else {
            parameter.setAttr("unit", value.unit).setAttr("value", fmtNum(value.value)).setAttr("id", id());
        }
    }
    // Every built-in device is kept whole for our reader, also those that DAWproject describes.
    records_.stock[d.id] = StockFX::extEntry(stock, [](double v) { return fmtNum(v); });
    ++counts_["stock_devices"];
}

namespace {

// What was and was not carried over to the twin, for the warning.
std::vector<std::string> twinNotes(const VST3Twins::Twin& twin, bool transferred, size_t laneCount) {
    std::vector<std::string> notes;
    notes.emplace_back(transferred
                           ? "settings transferred"
                           : "settings not transferred (not a JUCE plug-in state): Bitwig leaves the device out");
    const std::string rule = rawValue(twin.rule);
    if (twin.idReplaced) {
        notes.push_back(
            fmt::format("VST3 class id from Bitwig's plug-in scan (the {} rule gave {})", rule, *twin.idReplaced));
    } else if (rule == "juce-vst2" || rule == "waves") {
        notes.emplace_back(twin.idSource == VST3Twins::bitwigSource
                               ? "VST3 class id derived, confirmed by Bitwig's plug-in scan"
                               : "VST3 class id derived, not read from the bundle (no Bitwig plug-in scan lists it: "
                                 "it may be wrong, and Bitwig would show the plug-in as missing)");
    }
    if (laneCount > 0) {
        notes.push_back(fmt::format("{} of its parameters kept for our reader only (AU and VST3 parameter ids differ)",
                                    counted(laneCount, "automation lane")));
    }
    return notes;
}

}  // namespace

// The Audio Unit as it was, for our reader: its identity, its state unchanged and its parameter lanes. Gives how
// many lanes it keeps.
size_t Writer::keepAudioUnit(const Plugin& plugin, const Channel& channel, const VST3Twins::Twin& twin,
                             const std::string& deviceID) {
    ExtValue::Object entry{{"au_id", plugin.pluginID},         {"name", plugin.name},         {"vendor", plugin.vendor},
                           {"preset_name", plugin.presetName}, {"rule", rawValue(twin.rule)}, {"vst3_id", twin.cid}};
    if (plugin.state) {
        const std::string path =
            fmt::format("{}{}-{}{}", DAWproject::twinStateFolder, deviceID, DAWproject::plainName(plugin.name),
                        plugin.stateExt.empty() ? ".bin" : plugin.stateExt);
        states_.keep(path, *plugin.state);
        entry["state"] = path;
    }
    ExtValue::Array lanes;
    for (const AutomationPtr& lane : channel.automation) {
        if (lane->target.kind == AutoKind::pluginParam && lane->target.plugin.lock().get() == &plugin)
            lanes.push_back(DAWproject::twinLane(*lane));
    }
    const size_t laneCount = lanes.size();
    if (!lanes.empty()) entry["automation"] = std::move(lanes);
    records_.twins[deviceID] = std::move(entry);
    ++counts_["vst3_twins"];
    return laneCount;
}

std::optional<std::string> Writer::writeTwin(const Plugin& plugin, const Channel& channel, const VST3Twins::Twin& twin,
                                             const std::string& deviceID) {
    const std::string track = trackNameOf(channel);
    const size_t laneCount = keepAudioUnit(plugin, channel, twin, deviceID);
    std::optional<std::string> path;
    const auto preset = VST3Twins::twinPreset(twin.cid, plugin.state, twin.auVersion);
    if (preset) {
        path = states_.stored(statePath(deviceID, plugin.name, ".vstpreset", *preset), *preset);
        ++counts_["vst3_states"];
    }
    const std::string warning = fmt::format(
        "plug-in '{}' on '{}' written as its VST3 (Bitwig and Cubase host no Audio Units; the AU is kept for our "
        "reader): {}",
        plugin.name, track, join(twinNotes(twin, preset.has_value(), laneCount), "; "));
    song_.warnings.push_back(warning);
    if (!preset) {
        const std::string device = Todo::deviceOf(plugin);
        Todo::add(song_, Todo{.track = track,
                              .kind = todoKind(plugin.role),
                              .what = Todo::label(plugin),
                              .problem = "written as its VST3, but its settings could not be carried over (Bitwig "
                                         "then leaves it out)",
                              .action = Todo::actions(todoKind(plugin.role)),
                              .preset = Todo::presetOf(plugin),
                              .note = warning,
                              .sourceApp = device.empty() ? "" : plugin.sourceApp,
                              .device = device});
    }
    return path;
}

}  // namespace trell::DAWprojectWriter

#include <algorithm>
#include <cmath>

#include "base/Collections.h"
#include "base/Limits.h"
#include "base/NumberText.h"
#include "base/Numbers.h"
#include "devices/stock/DAWprojectDevices.h"
#include "formats/dawproject/read/Reader.h"

namespace trell::DAWprojectReader {

namespace {

PluginFormat formatOf(std::string_view element) {
    if (element == "AuPlugin") return PluginFormat::au;
    if (element == "Vst3Plugin") return PluginFormat::vst3;
    if (element == "Vst2Plugin") return PluginFormat::vst2;
    if (element == "ClapPlugin") return PluginFormat::clap;
    return PluginFormat::native;
}

std::string idOf(XmlElement element) { return std::string(element.attr("id").value_or("")); }

}  // namespace

ChannelPtr Reader::channel(XmlElement element) {
    auto channel = std::make_shared<Channel>();
    const double channels = f(element, "audioChannels", 2);
    if (std::isfinite(channels) && channels >= 1 && channels <= 64) channel->audioChannels = static_cast<int>(channels);
    channel->solo = element.attr("solo") == "true";
    const XmlElement volume = element.child("Volume");
    if (volume) {
        channel->volume = f(volume, "value", 1);
        if (volume.attr("unit") == "decibel") channel->volume = gainFromDB(channel->volume);
    }
    const XmlElement pan = element.child("Pan");
    if (pan) {
        const auto unit = pan.attr("unit");
        channel->pan = !unit || *unit == "normalized" ? 2 * f(pan, "value", 0.5) - 1 : f(pan, "value", 0);
    }
    const XmlElement mute = element.child("Mute");
    channel->mute = mute.attr("value") == "true";
    const auto enter = [&](XmlElement parameter, AutoKind kind, double value) {
        const std::string parameterID = idOf(parameter);
        if (!parameter || parameterID.empty()) return;
        params_[parameterID] = {
            .kind = kind, .ch = channel, .unit = std::string(parameter.attr("unit").value_or("")), .value = value};
    };
    enter(volume, AutoKind::volume, channel->volume);
    enter(pan, AutoKind::pan, channel->pan);
    enter(mute, AutoKind::mute, channel->mute ? 1 : 0);
    for (const XmlElement& deviceElement : element.child("Devices").kids()) {
        channel->plugins.push_back(device(deviceElement, channel));
    }
    for (const XmlElement& send : element.descendants("Send")) pendingSends_.push_back({channel, send, idOf(element)});
    return channel;
}

PluginPtr Reader::device(XmlElement element, const ChannelPtr& channel) {
    auto plugin = std::make_shared<Plugin>(
        std::string(element.attr("deviceName").value_or(element.attr("name").value_or(element.name()))));
    plugin->format = formatOf(element.name());
    const auto role = element.attr("deviceRole");
    plugin->role = role == "instrument" ? PluginRole::instrument
                   : role == "noteFX"   ? PluginRole::noteFX
                                        : PluginRole::audioFX;
    plugin->vendor = element.attr("deviceVendor").value_or("");
    plugin->pluginID = element.attr("deviceID").value_or("");
    const XmlElement enabled = element.child("Enabled");
    plugin->enabled = enabled.attr("value") != "false";
    if (const auto comment = element.attr("comment"); comment && comment->starts_with("preset: "))
        plugin->presetName = comment->substr(8);
    if (const auto path = element.child("State").attr("path")) {
        try {
            plugin->state = toBytes(zip.read(*path, Limits::inflatedDocumentBytes));
            const Path statePath{std::string(*path)};
            plugin->stateExt = "." + pathExtension(statePath);
        } catch (const std::exception&) {
            ++unreadableStates_;
        }
    }
    if (plugin->format == PluginFormat::native) plugin->sourceApp = p_.sourceApp;
    if (element.name() == "Equalizer" && element.child("Band")) {
        plugin->eq = equalizer(element);
    } else if (lookUp(StockFX::dpKind, element.name())) {
        plugin->stock = StockFX::stockFromDP(element.name(),
                                             [&](std::string_view name) { return stockReading(element.child(name)); });
    }
    samplerFromPreset(*plugin);
    plugin->deviceXMLID = idOf(element);
    if (const std::string enabledID = idOf(enabled); enabled && !enabledID.empty()) {
        params_[enabledID] = {
            .kind = AutoKind::pluginEnabled, .ch = channel, .plugin = plugin, .value = plugin->enabled ? 1.0 : 0.0};
    }
    for (const XmlElement& parameter : element.child("Parameters").kids()) {
        if (const std::string parameterID = idOf(parameter); !parameterID.empty())
            params_[parameterID] = pluginParameter(parameter, channel, plugin);
    }
    return plugin;
}

std::optional<StockFX::DPReading> Reader::stockReading(XmlElement parameter) {
    if (!parameter) return std::nullopt;
    const auto value = parameter.attr("value");
    double number;
    if (value == "true") {
        number = 1;
    } else if (value == "false") {
        number = 0;
    } else {
        number = f(parameter, "value", std::nan(""));
        if (std::isnan(number)) return std::nullopt;
    }
    return StockFX::DPReading{number, std::string(parameter.attr("unit").value_or(""))};
}

ParamInfo Reader::pluginParameter(XmlElement parameter, const ChannelPtr& channel, const PluginPtr& plugin) {
    ParamInfo info{.kind = AutoKind::pluginParam,
                   .ch = channel,
                   .plugin = plugin,
                   .paramID = std::string(parameter.attr("parameterID").value_or("")),
                   .name = std::string(parameter.attr("name").value_or("")),
                   .unit = std::string(parameter.attr("unit").value_or(""))};
    if (!parameter.attr("min").value_or("").empty()) info.lo = f(parameter, "min", 0);
    if (!parameter.attr("max").value_or("").empty()) info.hi = f(parameter, "max", 0);
    double value = f(parameter, "value", 0);
    // A value in the parameter's own range becomes a share of it.
    if (info.lo && info.hi && *info.lo < *info.hi && info.unit != "normalized")
        value = (value - *info.lo) / (*info.hi - *info.lo);
    info.value = value;
    return info;
}

Eq Reader::equalizer(XmlElement element) {
    Eq eq;
    for (const XmlElement& band : element.all("Band")) {
        const auto type = fromRawValue<EqBandType>(band.attr("type").value_or(""));
        if (!type) continue;
        int slope = 12;
        if (const auto order = parseInteger(band.attr("order").value_or("2"))) {
            slope = *order < 2 ? 6 : static_cast<int>(std::min<int64_t>(*order, 16)) * 6;
        }
        EqBand read{.type = *type,
                    .freq = f(band.child("Freq"), "value", 1000),
                    .gain = db(band.child("Gain")),
                    .q = f(band.child("Q"), "value", 0.7071),
                    .enabled = band.child("Enabled").attr("value") != "false",
                    .slope = slope};
        eq.bands.push_back(read);
    }
    eq.outputGain = db(element.child("InputGain")) + db(element.child("OutputGain"));
    return eq;
}

double Reader::db(XmlElement element) {
    if (!element) return 0;
    const double value = f(element, "value", 0);
    if (element.attr("unit") == "linear") return value > 0 ? 20 * std::log10(value) : silentDB;
    return value;
}

}  // namespace trell::DAWprojectReader

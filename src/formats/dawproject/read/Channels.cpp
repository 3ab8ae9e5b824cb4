/*
 * Builds a channel and its chain of devices from their XML elements, bringing levels, pans and
 * parameter values into the model's units. `channel` calls `device` for the children of "Devices",
 * and `device` settles whether each one becomes an equalizer, a stock effect, the built-in sampler
 * or a plain plug-in. On the way both enter the parameters that have an id in `made_.params`, with
 * the channel or plug-in they belong to. Sends are only queued in `pendingSends_`, not connected
 * here.
 */
#include <algorithm>
#include <cmath>

#include "base/Collections.h"
#include "base/Limits.h"
#include "base/NumberText.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "devices/sampler/SamplerPreset.h"
#include "devices/stock/eq/Bands.h"
#include "formats/dawproject/read/Structure.h"
#include "formats/dawproject/read/Values.h"

namespace trell::DAWprojectReader {

namespace {

// Any other element, such as "Equalizer", counts as native, and `device` then gives it the name of
// the source application.
PluginFormat formatOf(std::string_view element) {
    if (element == "AuPlugin") return PluginFormat::au;
    if (element == "Vst3Plugin") return PluginFormat::vst3;
    if (element == "Vst2Plugin") return PluginFormat::vst2;
    if (element == "ClapPlugin") return PluginFormat::clap;
    return PluginFormat::native;
}

std::string idOf(XmlElement element) { return std::string(element.attr("id").value_or("")); }

// A value of a built-in device, by its element; none when there is no element or no number in it.
std::optional<StockFX::DPReading> stockReading(XmlElement parameter) {
    if (!parameter) return std::nullopt;
    const auto value = parameter.attr("value");
    double number;
    if (value == "true") {
        number = 1;
    } else if (value == "false") {
        number = 0;
    } else {
        // NaN serves as the mark for "no number", because 0 is a value that a parameter can really
        // have.
        number = numberAt(parameter, "value", std::nan(""));
        if (std::isnan(number)) return std::nullopt;
    }
    return StockFX::DPReading{number, std::string(parameter.attr("unit").value_or(""))};
}

ParamInfo pluginParameter(XmlElement parameter, const ChannelPtr& channel, const PluginPtr& plugin) {
    ParamInfo info{.kind = AutoKind::pluginParam,
                   .ch = channel,
                   .plugin = plugin,
                   .paramID = std::string(parameter.attr("parameterID").value_or("")),
                   .name = std::string(parameter.attr("name").value_or("")),
                   .unit = std::string(parameter.attr("unit").value_or(""))};
    // A missing or empty bound stays unset and does not become 0, so that the range test below is
    // made only with two real bounds.
    if (!parameter.attr("min").value_or("").empty()) info.lo = numberAt(parameter, "min", 0);
    if (!parameter.attr("max").value_or("").empty()) info.hi = numberAt(parameter, "max", 0);
    // With a range of 20 to 220, a value of 70 becomes (70 - 20) / 200 = 0.25. It stays as written
    // when a bound is missing, the range is empty or reversed, or the unit is already
    // "normalized".
    double value = numberAt(parameter, "value", 0);
    // A value in the parameter's own range becomes a share of it.
    if (info.lo && info.hi && *info.lo < *info.hi && info.unit != "normalized")
        value = (value - *info.lo) / (*info.hi - *info.lo);
    info.value = value;
    return info;
}

// A missing element counts as 0 dB, which changes nothing. Only the unit "linear" is converted; a
// value with another unit or none is taken as decibels.
double db(XmlElement element) {
    if (!element) return 0;
    const double value = numberAt(element, "value", 0);
    if (element.attr("unit") == "linear") return dbFromGain(value, silentDB);
    return value;
}

Eq equalizer(XmlElement element) {
    Eq eq;
    for (const XmlElement& band : element.all("Band")) {
        const auto type = fromRawValue<EqBandType>(band.attr("type").value_or(""));
        // A band of an unknown type is left out, and the others are still read.
        if (!type) continue;
        int slope = 12;
        // Each order is worth 6 dB: order 4 gives 24. Orders below 2 give 6 and those above 16
        // give 96; the limit is applied before the cast, so a huge order cannot overflow. A
        // missing order counts as 2, and one that is no integer leaves the 12 set above.
        if (const auto order = parseInteger(band.attr("order").value_or("2"))) {
            slope = *order < 2 ? 6 : static_cast<int>(std::min<int64_t>(*order, 16)) * 6;
        }
        // A band without an "Enabled" element is on, since only the text "false" turns it off.
        EqBand read{.type = *type,
                    .freq = numberAt(band.child("Freq"), "value", 1000),
                    .gain = db(band.child("Gain")),
                    .q = numberAt(band.child("Q"), "value", StockEQ::flatQ),
                    .enabled = band.child("Enabled").attr("value") != "false",
                    .slope = slope};
        eq.bands.push_back(read);
    }
    // Both gains are in decibels, so their sum is the gain of the two in a row: -3 and 5 give 2.
    eq.outputGain = db(element.child("InputGain")) + db(element.child("OutputGain"));
    return eq;
}

// An AUSampler preset that this system wrote becomes the built-in sampler again.
void samplerFromPreset(Plugin& plugin, ArchiveMedia& media) {
    if (plugin.format != PluginFormat::au || plugin.pluginID != SamplerPreset::subtypeID || !plugin.state) return;
    const auto resolve = [&media](const std::string& ref) { return media.path(ref, false); };
    SamplerPtr sampler = SamplerPreset::sampler(*plugin.state, resolve);
    // Nothing has been changed up to here, so a state that yields no sampler leaves the plug-in as
    // it was read.
    if (!sampler) return;
    plugin.name = "Sampler";
    plugin.format = PluginFormat::native;
    plugin.role = PluginRole::instrument;
    plugin.vendor.clear();
    plugin.pluginID = "tavrin:sampler";
    // The state may go only now, after the sampler has been made from it.
    plugin.state.reset();
    plugin.stateExt.clear();
    plugin.sourceApp.clear();
    plugin.sampler = std::move(sampler);
}

}  // namespace

ChannelPtr StructureReader::channel(XmlElement element) {
    auto channel = std::make_shared<Channel>();
    const double channels = numberAt(element, "audioChannels", 2);
    // The range is tested before the cast, which is undefined for NaN and for numbers too large
    // for an int. A count such as 0 or 65 leaves the channel's own default.
    if (std::isfinite(channels) && channels >= 1 && channels <= 64) channel->audioChannels = static_cast<int>(channels);
    channel->solo = element.attr("solo") == "true";
    const XmlElement volume = element.child("Volume");
    if (volume) {
        // The model keeps volume as a linear gain, so a value in decibels is converted on the next
        // line.
        channel->volume = numberAt(volume, "value", 1);
        if (volume.attr("unit") == "decibel") channel->volume = gainFromDB(channel->volume);
    }
    const XmlElement pan = element.child("Pan");
    if (pan) {
        const auto unit = pan.attr("unit");
        // Normalized pan runs from 0 to 1 and becomes -1 to 1: 0.5 is the centre, 0, and 0.25
        // gives -0.5. A pan without a unit is read as normalized.
        channel->pan = !unit || *unit == "normalized" ? 2 * numberAt(pan, "value", 0.5) - 1 : numberAt(pan, "value", 0);
    }
    const XmlElement mute = element.child("Mute");
    channel->mute = mute.attr("value") == "true";
    // Takes the value as the model holds it, after conversion, while `unit` remains the
    // document's. Elements without an id are passed over, and an id used twice keeps its last
    // entry.
    const auto enter = [&](XmlElement parameter, AutoKind kind, double value) {
        const std::string parameterID = idOf(parameter);
        if (!parameter || parameterID.empty()) return;
        made_.params[parameterID] = {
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

PluginPtr StructureReader::device(XmlElement element, const ChannelPtr& channel) {
    // The first of these that is present gives the name: "deviceName", "name", then the element's
    // own name.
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
    // The 8 is the length of "preset: ", so only the name after it is kept.
    if (const auto comment = element.attr("comment"); comment && comment->starts_with("preset: "))
        plugin->presetName = comment->substr(8);
    if (const auto path = element.child("State").attr("path")) {
        try {
            plugin->state = toBytes(zip_.read(*path, Limits::inflatedDocumentBytes));
            const Path statePath{std::string(*path)};
            plugin->stateExt = "." + pathExtension(statePath);
        } catch (const std::exception&) {
            // The plug-in stays in the chain without its state; the count becomes a warning in the
            // end.
            ++made_.unreadableStates;
        }
    }
    if (plugin->format == PluginFormat::native) plugin->sourceApp = song_.sourceApp;
    // An "Equalizer" without bands is not read as one here, and goes on to the stock devices.
    if (element.name() == "Equalizer" && element.child("Band")) {
        plugin->eq = equalizer(element);
    } else if (lookUp(StockFX::dpKind, element.name())) {
        plugin->stock = StockFX::stockFromDP(element.name(),
                                             [&](std::string_view name) { return stockReading(element.child(name)); });
    }
    // Has to follow the reading of the state, which it needs. It changes the plug-in in place, so
    // the entries made below point to the result.
    samplerFromPreset(*plugin, media_);
    plugin->deviceXMLID = idOf(element);
    if (const std::string enabledID = idOf(enabled); enabled && !enabledID.empty()) {
        made_.params[enabledID] = {
            .kind = AutoKind::pluginEnabled, .ch = channel, .plugin = plugin, .value = plugin->enabled ? 1.0 : 0.0};
    }
    for (const XmlElement& parameter : element.child("Parameters").kids()) {
        if (const std::string parameterID = idOf(parameter); !parameterID.empty())
            made_.params[parameterID] = pluginParameter(parameter, channel, plugin);
    }
    return plugin;
}

}  // namespace trell::DAWprojectReader

/*
 * Writes Live's own effects and its EQ Eight from copies of Live's presets. `preset` prepares each
 * preset once in a document of its own, and `stock` and `eq8` copy the prepared device into the
 * set, fill in its values by path and renew its ids last. When a path is missing, the device is
 * removed again and a note tells which one. `raiseVersion` gathers the attributes that the set's
 * root needs for newer device classes.
 */
#include <fmt/format.h>

#include "base/Collections.h"
#include "base/NumberText.h"
#include "devices/stock/LiveTranslation.h"
#include "devices/stock/eq/LiveEQ.h"
#include "formats/live/format/Values.h"
#include "formats/live/write/DeviceWriter.h"
#include "formats/live/write/LiveResources.h"
#include "model/BuiltInDevices.h"

namespace trell::AbletonWriter {
// The runs of digits in a version, as numbers, so that versions compare by value: "12.10" gives 12
// and 10 and comes after "12.9", which it would not as text. A text without digits gives an empty
// key.
std::vector<int64_t> schemaKey(std::string_view version) {
    std::vector<int64_t> key;
    std::string piece;
    auto flush = [&] {
        if (const auto number = parseInteger(piece)) key.push_back(*number);
        piece.clear();
    };
    for (const char c : version) {
        if (c >= '0' && c <= '9') {
            piece += c;
        } else {
            flush();
        }
    }
    // The last run has no separator after it to end it.
    flush();
    return key;
}

const DeviceWriter::Preset* DeviceWriter::preset(const std::string& key, XmlElement prototype) {
    // A preset that failed before is found here as an empty entry and gives null again without
    // another attempt.
    if (const auto found = preparedPresets_.find(key); found != preparedPresets_.end())
        return found->second ? &*found->second : nullptr;
    // The entry is made before the checks, so a return below leaves it empty and the failure is
    // remembered.
    std::optional<Preset>& entry = preparedPresets_[key];
    const XmlElement device = presetDocument_.root().appendCopy(prototype);
    device.removeAttributes();
    device.setAttr("Id", "0");
    const XmlElement reference = device.child("LastPresetRef");
    if (!reference) return nullptr;
    reference.removeChildren();
    reference.append("Value");
    // The layout is taken after the preset reference is emptied, so it matches the copies made
    // from this device.
    entry.emplace(Preset{device, IdLayout(device)});
    return &*entry;
}

XmlElement DeviceWriter::presetCopy(XmlElement devices, const Preset* preset, int id) {
    if (!preset) return {};
    return devices.appendCopy(preset->device).setAttr("Id", std::to_string(id));
}

void DeviceWriter::raiseVersion(const std::string& deviceClass) {
    const auto& schema = presets_.schema(deviceClass);
    const auto minor =
        std::ranges::find(schema, std::string("MinorVersion"), &std::pair<std::string, std::string>::first);
    const auto wanted = schemaKey(minor == schema.end() ? "" : minor->second);
    // Only a version strictly above the set's raises it. A schema without `MinorVersion` gives an
    // empty key, which nothing is below, so the set stays as it is.
    if (!std::ranges::lexicographical_compare(schemaKey(setVersion_), wanted)) return;
    for (const auto& [attribute, value] : schema) {
        versionAttributes_.emplace_back(attribute, value);
        // Later classes are compared with the raised version, so the version only goes up.
        if (attribute == "MinorVersion") setVersion_ = value;
    }
}

XmlElement DeviceWriter::stock(XmlElement devices, int id, const Plugin& plugin, const Stock& stock,
                               const std::string& where, SetShared& set) {
    const std::string deviceClass = StockFX::liveTag(stock);
    const XmlElement prototype = presets_.stock(deviceClass);
    if (!prototype) {
        // Counted by class rather than noted for each device.
        ++set.losses.unwrittenStocks[deviceClass];
        return {};
    }
    if (contains(StockFX::liveNewClasses, deviceClass)) raiseVersion(deviceClass);
    const Preset* const preset = this->preset(deviceClass, prototype);
    const XmlElement device = presetCopy(devices, preset, id);
    // Also called when no device could be made, hence the test before the removal.
    auto drop = [&](const std::string& path) {
        deviceNote(set.song, plugin, where,
                   fmt::format("not written: Live's {} preset has no {} to set", deviceClass, path));
        if (device) device.remove();
        return XmlElement();
    };
    if (!device) return drop("LastPresetRef");
    const StockFX::Warn warn([&](const std::string& text) {
        deviceNote(set.song, plugin, where, text);
        // The text has to match the translation's warning exactly, or the to-do is not made.
        if (text == "Echo needs Live Suite, which is not installed: written as Live's Delay")
            Todo::plugin(set.song, where, plugin, text, Carried::partial,
                         fmt::format("'{}' on '{}': {}", plugin.name, where, text));
    });
    // Values that depend on the tempo use the song's first tempo point; later changes do not reach
    // them.
    const double bpm = set.song.tempo.empty() ? defaultBPM : set.song.tempo.front().bpm;
    const StockFX::LiveValues values =
        StockFX::liveValues(stock, deviceClass, warn, {.sampleRate = LiveFormat::deviceSampleRate, .bpm = bpm});
    if (!trySet(device, "On/Manual", plugin.enabled)) return drop("On/Manual");
    // A device that just bears its class's name gets an empty `UserName`; any other name is kept
    // as the user's.
    const bool ownName =
        plugin.pluginID == std::string(StockFX::livePrefix) + deviceClass && plugin.name == deviceClass;
    if (!trySet(device, "UserName", ownName ? std::string() : plugin.name)) return drop("UserName");
    for (const StockFX::LiveValue& value : values) {
        // A path that starts with '=' is complete and loses only that sign; others get "/Manual"
        // added, so "Gain" becomes "Gain/Manual".
        const std::string path = value.path.starts_with('=') ? value.path.substr(1) : value.path + "/Manual";
        const XmlElement element = device.child(path);
        if (!element) return drop(path);
        element.setAttr("Value", std::visit([](auto held) { return Val(held).text(); }, value.value));
    }
    // `preset` is not null here, since `device` was copied from it.
    set.ids.renew(device, preset->ids);
    return device;
}

XmlElement DeviceWriter::eq8(XmlElement devices, int id, const Plugin& plugin, const std::string& where,
                             SetShared& set) {
    const XmlElement prototype = presets_.eq8();
    // Returns without a note, unlike the failures below.
    if (!prototype || !plugin.eq) return {};
    const Preset* const preset = this->preset(std::string(eq8Preset), prototype);
    const XmlElement device = presetCopy(devices, preset, id);
    auto drop = [&](std::string_view path) {
        deviceNote(set.song, plugin, where, fmt::format("not written: Live's EQ Eight preset has no {} to set", path));
        if (device) device.remove();
        return XmlElement();
    };
    if (!device) return drop("LastPresetRef");
    const StockEQ::Eq8Settings settings =
        StockEQ::eq8Values(*plugin.eq, [&](const std::string& text) { deviceNote(set.song, plugin, where, text); });
    const BuiltIn::LiveRow& row = BuiltIn::row(BuiltIn::Live::eqEight);
    // Both the class name and the display name count as Live's own.
    const bool ownName =
        plugin.pluginID == StockEQ::eq8PluginID && (plugin.name == row.deviceClass || plugin.name == row.name);
    if (!trySet(device, "On/Manual", plugin.enabled)) return drop("On/Manual");
    if (!trySet(device, "UserName", ownName ? std::string() : plugin.name)) return drop("UserName");
    for (size_t i = 0; i < StockEQ::eq8BandCount; ++i) {
        const std::string bandPath = fmt::format("Bands.{}/ParameterA", i);
        const XmlElement band = device.child(bandPath);
        if (!band) return drop(bandPath);
        std::vector<std::pair<const char*, Val>> values;
        if (i < settings.bands.size()) {
            const StockEQ::Eq8Band& b = settings.bands[i];
            values = {{"IsOn/Manual", b.on},
                      {"Mode/Manual", b.mode},
                      {"Freq/Manual", b.freq},
                      {"Gain/Manual", b.gain},
                      {"Q/Manual", b.q}};
        } else {
            // A band that the settings do not reach is only switched off; its other values stay as
            // in the preset.
            values = {{"IsOn/Manual", false}};
        }
        for (const auto& [path, value] : values) {
            if (!trySet(band, path, value)) return drop(bandPath + "/" + path);
        }
    }
    // These belong to the whole equaliser, so their paths start at the device and not at a band.
    for (const auto& [path, value] :
         std::vector<std::pair<const char*, Val>>{{"GlobalGain/Manual", settings.globalGain},
                                                  {"Scale/Manual", settings.scale},
                                                  {"AdaptiveQ/Manual", false}}) {
        if (!trySet(device, path, value)) return drop(path);
    }
    set.ids.renew(device, preset->ids);
    return device;
}

}  // namespace trell::AbletonWriter

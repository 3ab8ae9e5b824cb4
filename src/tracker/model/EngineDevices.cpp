/*
 * Makes the engine's devices and recognises them again. The builders all go through engineDevice,
 * which marks the source application. Recognition then relies on the stock record's source and on
 * the identifier's prefix.
 */
#include "tracker/model/EngineDevices.h"

namespace trell::Tracker {

PluginPtr engineDevice(std::string name, PluginRole role, std::string pluginID) {
    const auto device = std::make_shared<Plugin>(std::move(name));
    device->role = role;
    device->pluginID = std::move(pluginID);
    device->sourceApp = "Renoise";
    return device;
}

PluginPtr stockDevice(std::string name, PluginRole role, Stock stock) {
    // The source must be read before the next line moves the record away.
    const PluginPtr device = engineDevice(std::move(name), role, stock.source);
    device->stock = std::move(stock);
    return device;
}

bool hasSource(const Plugin& plugin, std::string_view source) { return plugin.stock && plugin.stock->source == source; }

PluginPtr translatedDevice(std::string name, const std::string& type) {
    return engineDevice(std::move(name), PluginRole::audioFX, std::string(translatedPrefix) + type);
}

bool isTranslated(const Plugin& plugin) {
    // These sources begin with the translated prefix too, so the prefix alone would let them
    // through.
    const bool engines =
        hasSource(plugin, gateSource) || hasSource(plugin, arpeggiatorSource) || hasSource(plugin, delayMakeupSource);
    // A device fresh from translatedDevice doesn't count until it has a stock record or an EQ.
    return plugin.role == PluginRole::audioFX && (plugin.stock || plugin.eq) && !engines &&
           plugin.pluginID.starts_with(translatedPrefix);
}

AutoTarget stockTarget(const PluginPtr& device, const std::string& parameter) {
    return {.kind = AutoKind::nativeParam, .plugin = device, .paramID = "stock:" + parameter, .paramName = parameter};
}

}  // namespace trell::Tracker

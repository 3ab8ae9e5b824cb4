// The built-in devices that the engine makes, and how later passes know them.
#pragma once

#include "model/Automation.h"
#include "model/Plugin.h"

namespace trell::Tracker {

// Both the plug-in identifier and the source of the stock record.
inline constexpr const char* gateSource = "renoise.gate";
inline constexpr const char* arpeggiatorSource = "renoise.arp";

PluginPtr engineDevice(std::string name, PluginRole role, std::string pluginID);
// Its identifier is the record's source.
PluginPtr stockDevice(std::string name, PluginRole role, Stock stock);

bool hasSource(const Plugin& plugin, std::string_view source);

// For a lane on a parameter of the device's stock record.
AutoTarget stockTarget(const PluginPtr& device, const std::string& parameter);

}  // namespace trell::Tracker

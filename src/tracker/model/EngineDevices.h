// The built-in devices that the engine makes, and how later passes know them.
#pragma once

#include "model/Automation.h"
#include "model/Plugin.h"

namespace trell::Tracker {

// Both the plug-in identifier and the source of the stock record.
inline constexpr const char* gateSource = "renoise.gate";
inline constexpr const char* arpeggiatorSource = "renoise.arp";
// The gain after a Delay that makes up for the dry signal that its mix lowers: part of that Delay, not a device of its
// own.
inline constexpr const char* delayMakeupSource = "renoise.DelayDry";

PluginPtr engineDevice(std::string name, PluginRole role, std::string pluginID);
// Its identifier is the record's source.
PluginPtr stockDevice(std::string name, PluginRole role, Stock stock);

bool hasSource(const Plugin& plugin, std::string_view source);

// An effect of the song's own that the engine translated; its identifier is this prefix and the song's device type.
inline constexpr std::string_view translatedPrefix = "renoise.";
PluginPtr translatedDevice(std::string name, const std::string& type);
bool isTranslated(const Plugin& plugin);

// For a lane on a parameter of the device's stock record.
AutoTarget stockTarget(const PluginPtr& device, const std::string& parameter);

}  // namespace trell::Tracker

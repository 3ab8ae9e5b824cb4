// Logic's Channel EQ to and from `Eq`, and its other equalisers to one.
#pragma once

#include "devices/stock/PluginSettings.h"
#include "devices/stock/eq/Bands.h"

namespace trell::StockEQ {

// From the Channel EQ's row.
std::string_view channelEQName();
std::string channelEQPluginID();

// Always eight bands, switched on or off. None when the vector ends before the output gain.
std::optional<Eq> eqFromChannelEQ(std::span<const double> stored, const Warn& warn = {});

// The whole parameter vector.
std::vector<double> channelEQParams(const Eq& eq, const Warn& warn);
// For a plug-in that has an `eq`. Its own Channel EQ settings are kept for as long as they still describe it.
std::vector<double> channelEQParams(const Plugin& plugin, const Warn& warn);

}  // namespace trell::StockEQ

namespace trell::StockFX {

// For the devices of `eqDeviceNames`. None for any other, or for too short a vector.
std::optional<Eq> eqFromLogic(int64_t id, std::span<const double> values, const Warn& warn = {});

}  // namespace trell::StockFX

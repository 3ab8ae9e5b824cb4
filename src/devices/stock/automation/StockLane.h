// A stock lane automates one neutral key of a built-in device, in that key's unit. The converters run each of its
// values through the device's translator, so that automation crosses exactly as the device's settings do.
#pragma once

#include <span>

#include "devices/stock/Notes.h"
#include "model/Automation.h"
#include "model/Plugin.h"

namespace trell::StockAuto {

AutoTarget target(const PluginPtr& plugin, std::string_view key);
bool isStockLane(const AutoTarget& target);
// Of a stock lane.
std::string laneKey(const AutoTarget& target);

// The first of the lanes that has points and drives this key of the device, or null.
AutomationPtr findLane(std::span<const AutomationPtr> lanes, const Plugin& plugin, std::string_view key);

// Gives all the keys one value. A converter does this to its own copy of the device, for value after value.
void setKeys(Stock& stock, std::span<const std::string_view> keys, double value);
// 0 without the device or the key.
double valueOf(const std::optional<Stock>& stock, std::string_view key);

// The first thing worth telling the user about one lane.
struct Flag {
    std::string note;  // empty: nothing so far

    void keep(std::string_view text) {
        if (note.empty()) note = text;
    }
};

// The messages that `translate` sends, in order.
std::vector<std::string> notes(const std::function<void(const StockFX::Warn&)>& translate);

// Keeps in the flag a clamping or approximation that the device does not already give without automation.
StockFX::Warn watch(std::vector<std::string> baseline, Flag& flag);

}  // namespace trell::StockAuto

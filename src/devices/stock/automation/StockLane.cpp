/*
 * Names, finds and reads lanes that belong to the stock of a plug-in, and collects a translator's
 * messages. A lane is recognised by a prefix on its parameter ID, with the neutral key behind it.
 */
#include "devices/stock/automation/StockLane.h"

#include "base/Collections.h"

namespace trell::StockAuto {
namespace {

constexpr std::string_view prefix = "stock:";

}  // namespace

AutoTarget target(const PluginPtr& plugin, std::string_view key) {
    return {.kind = AutoKind::nativeParam,
            .plugin = plugin,
            .paramID = std::string(prefix).append(key),
            .paramName = std::string(key)};
}

bool isStockLane(const AutoTarget& target) {
    return target.kind == AutoKind::nativeParam && target.paramID.starts_with(prefix);
}

// Cuts off as many characters as the prefix has without comparing them, so "stock:low_cut" gives
// "low_cut". The minimum keeps substr from throwing on a shorter ID, which gives an empty key.
std::string laneKey(const AutoTarget& target) {
    return target.paramID.substr(std::min(prefix.size(), target.paramID.size()));
}

// Plug-ins are compared by identity, and a lane whose plug-in is gone locks to null and never
// matches. Lanes without points are passed over.
AutomationPtr findLane(std::span<const AutomationPtr> lanes, const Plugin& plugin, std::string_view key) {
    const auto found = std::ranges::find_if(lanes, [&](const AutomationPtr& lane) {
        return lane->target.plugin.lock().get() == &plugin && isStockLane(lane->target) &&
               laneKey(lane->target) == key && !lane->points.empty();
    });
    return found == lanes.end() ? nullptr : *found;
}

void setKeys(Stock& stock, std::span<const std::string_view> keys, double value) {
    for (const std::string_view key : keys) stock.params[std::string(key)] = value;
}

// A missing stock and a missing key both read as 0.
double valueOf(const std::optional<Stock>& stock, std::string_view key) {
    const double* value = stock ? findValue(stock->params, key) : nullptr;
    return value ? *value : 0;
}

std::vector<std::string> notes(const std::function<void(const StockFX::Warn&)>& translate) {
    std::vector<std::string> messages;
    translate([&](std::string_view message) { messages.emplace_back(message); });
    return messages;
}

// The result owns the baseline but refers to the flag, which must outlive it. Messages that start
// otherwise are dropped.
StockFX::Warn watch(std::vector<std::string> baseline, Flag& flag) {
    return [baseline = std::move(baseline), &flag](std::string_view message) {
        const bool altersValue = message.starts_with("clamped") || message.starts_with("approximated");
        if (altersValue && !contains(baseline, message)) flag.keep(message);
    };
}

}  // namespace trell::StockAuto

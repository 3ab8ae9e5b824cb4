/*
 * Gives the mappings that turn Logic lane values into the values of neutral keys, and afterwards
 * corrects the cut lanes of delays. `logicReader` works on one parameter at a time, with the other
 * parameters at their saved values, and reads the low cut as if the high cut were out of its way.
 * `capReadLanes` therefore has to run once the lanes of a channel have been read, when both cuts
 * can be seen together.
 */
#include "devices/stock/automation/LogicLaneReader.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "devices/stock/automation/CutPair.h"
#include "devices/stock/automation/LogicLaneTable.h"
#include "devices/stock/automation/LogicParameter.h"
#include "devices/stock/effects/Band.h"

namespace trell::StockAuto {
namespace {

void playCutsTogether(std::vector<AutomationPtr>& lanes, const PluginPtr& plugin) {
    const StockFX::LogicDevice* device = StockFX::byPluginID(plugin->pluginID);
    const StockFX::CutSlots* slots = device ? StockFX::lowCutIdx(device->key()) : nullptr;
    if (!slots) return;
    const std::vector<double> params = savedParams(*plugin, *device);
    // Also leaves when there are no saved parameters, since then each slot lies past the end.
    if (std::max(slots->high, slots->low.front()) >= params.size()) return;

    // A cut without a lane has no points and is represented by its saved value.
    const auto cutOf = [&](std::string_view key, size_t slot) {
        const AutomationPtr lane = findLane(lanes, *plugin, key);
        return Cut{lane ? plain(*lane) : Points(), params[slot]};
    };
    const auto update = [&](std::string_view key, const Points& asRead, Points asPlayed) {
        // Both sides come from `playedCuts`, with and without the push, so a difference is due to
        // the coupling alone. A lane that the coupling does not alter stays as it was read.
        if (sameLine(asRead, asPlayed)) return;
        auto lane = std::make_shared<Automation>(target(plugin, key), std::move(asPlayed), std::nullopt, "logic");
        // A cut that had no lane gets a new one, because automation of the other cut can push it.
        const auto place = std::ranges::find(lanes, findLane(lanes, *plugin, key));
        (place == lanes.end() ? lanes.emplace_back() : *place) = std::move(lane);
    };
    // Both cuts are taken before either lane is replaced, so the second update does not build on
    // the first.
    const Cut high = cutOf("high_cut", slots->high);
    const Cut low = cutOf("low_cut", slots->low.front());
    const PlayedCuts apart = playedCuts(high, low, Coupling::none);
    PlayedCuts together = playedCuts(high, low, Coupling::push);
    update("high_cut", apart.high, std::move(together.high));
    update("low_cut", apart.low, std::move(together.low));
}

}  // namespace

LogicReading logicReader(const Plugin& plugin, size_t index) {
    const StockFX::LogicDevice* device = StockFX::byPluginID(plugin.pluginID);
    if (!device || !plugin.stock) return {};
    const auto refuse = [&](std::string_view what, std::string_view why) {
        return LogicReading{.refusal = fmt::format("automation of Logic's {} not converted ({})", what, why)};
    };
    std::vector<double> params = savedParams(plugin, *device);
    const LogicLane* entry = logicEntry(device->key(), index);
    // `logicEntry` skips rows that are copies, so automation of a copied parameter, such as the
    // right high cut of the stereo delay, is refused here too.
    if (!entry || params.empty()) {
        return refuse(device->name,
                      "parameters whose lane scale was not measured in Logic 13 or that the model does not carry");
    }
    if (!entry->appliesTo(params)) {
        return refuse(fmt::format("{} {}", device->name, entry->keys.front()),
                      fmt::format("its lane scale is measured with the switch {} only", switchStates(*entry)));
    }
    if (index >= params.size()) return refuse(device->name, fmt::format("index {} past its parameters", index));

    // The low cut is read as if alone. `capReadLanes` sets it against the high cut afterwards.
    const StockFX::CutSlots* cuts = StockFX::lowCutIdx(device->key());
    if (cuts && index == cuts->low.front()) params[cuts->high] = StockFX::highestHertz;

    const LogicParameter parameter{*device, *entry, std::move(params)};
    LogicReading reading;
    for (const std::string_view key : entry->keys) {
        // `parameter` is captured by value, and `key` points into the constant table, so the
        // mappings may outlive this call. For the flanger's feedback, lane value 50.5 plays raw 1
        // through `rawOf`, and 2 through `rawCont`, halfway to the next step at 3.
        const auto through = [&](auto rawOfLane) {
            return [parameter, key, rawOfLane](double value) {
                return parameter.neutralAt(key, rawOfLane(parameter.entry, value));
            };
        };
        reading.keys.push_back({std::string(key), through(rawOf), through(rawCont)});
    }
    return reading;
}

std::vector<AutomationPtr> capReadLanes(std::vector<AutomationPtr> lanes) {
    std::set<Serial> done;
    // Loops over a copy, because `playCutsTogether` replaces and appends lanes, and appending may
    // move the vector's storage.
    for (const AutomationPtr& lane : std::vector(lanes)) {
        const PluginPtr plugin = lane->target.plugin.lock();
        if (!plugin || !isStockLane(lane->target)) continue;
        const std::string key = laneKey(lane->target);
        // The serial is inserted once for each plug-in, so a second cut lane does not apply the
        // push again.
        if ((key == "high_cut" || key == "low_cut") && done.insert(plugin->serial()).second)
            playCutsTogether(lanes, plugin);
    }
    return lanes;
}

}  // namespace trell::StockAuto

// Automation of Logic's built-in plug-ins as stock lanes.
#pragma once

#include "devices/stock/automation/PointFitting.h"
#include "devices/stock/automation/StockLane.h"

namespace trell::StockAuto {

struct LogicReading {
    // From lane values to the key's, for `mappedLane`. The mappings do not refer to the plug-in.
    struct Key {
        std::string key;
        Mapping stepped;  // as Logic plays it
        Mapping smooth;
    };

    std::vector<Key> keys;               // empty without a refusal: the plug-in is no built-in device
    std::optional<std::string> refusal;  // why the parameter's automation is not converted
};

LogicReading logicReader(const Plugin& plugin, size_t index);

// A channel's lanes, with the low and high cut of each delay as Logic plays them together.
std::vector<AutomationPtr> capReadLanes(std::vector<AutomationPtr> lanes);

}  // namespace trell::StockAuto

// Stock lanes as automation of the Logic plug-in that their device is written as.
#pragma once

#include <span>

#include "model/Automation.h"

namespace trell::StockAuto {

struct LogicWriting {
    struct Lane {
        size_t index;        // of the parameter
        AutomationPtr lane;  // in lane values, 0 to 127
        std::string note;    // what was altered, if anything
    };

    std::vector<Lane> lanes;             // may be empty without a refusal: the device's settings already play the lane
    std::optional<std::string> refusal;  // why the lane cannot be written
};

// `others` are the lanes of the same channel, which matter where parameters are coupled. They may include `lane`.
LogicWriting logicWriter(const Automation& lane, const Plugin& plugin, double bpm,
                         std::span<const AutomationPtr> others = {});

}  // namespace trell::StockAuto

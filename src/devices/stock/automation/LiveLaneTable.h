// Which parameter of a Live device carries which neutral keys, and how its automation bends. Measured in Live.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "devices/stock/Translator.h"
#include "devices/stock/automation/Taper.h"

namespace trell::StockAuto {

using StockFX::ParameterReader;

struct LiveLane {
    struct Condition {
        std::string_view path;  // of a switch
        bool on;
    };

    std::string_view path;
    std::vector<std::string_view> keys;  // the first is the parameter's own
    std::optional<Taper> taper;          // none: the value itself runs straight
    std::vector<Condition> cond;         // the mode in which the entry applies
    std::string_view note;               // for a lane of any key but the first

    // A switch that the reader does not know agrees.
    bool appliesTo(const ParameterReader& read) const;
};

// Empty for a class that was not measured.
std::span<const LiveLane> liveEntries(std::string_view deviceClass);

// The entry for a parameter in the device's current mode, or in any mode without a reader. Null when there is none.
const LiveLane* liveEntry(std::string_view deviceClass, std::string_view path, const ParameterReader& read = {});

}  // namespace trell::StockAuto

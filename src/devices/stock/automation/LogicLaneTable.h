// Which parameter of a Logic device carries which neutral keys, and on what scale. Measured in Logic 13.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "devices/stock/automation/LogicLane.h"

namespace trell::StockAuto {

// By the key of the device. Empty for one that was not measured.
std::span<const LogicLane> logicEntries(int64_t deviceKey);

// The entry that reads a parameter, or null.
const LogicLane* logicEntry(int64_t deviceKey, size_t index);

// For a parameter that is only written, the one that it copies.
std::optional<size_t> logicCopyOf(int64_t deviceKey, size_t index);

// The switch states that an entry needs, in words: "on, off".
std::string switchStates(const LogicLane& entry);

}  // namespace trell::StockAuto

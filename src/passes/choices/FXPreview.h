// Which settings of an effect a target device would keep and which it would change, found by writing the device and
// reading it back.
#pragma once

#include "model/Plugin.h"

namespace trell::FXMap {

enum class ValueStatus { same, changed };
constexpr auto rawValues(ValueStatus) { return std::array{"same", "changed"}; }

struct ValueRow {
    std::string param;  // the neutral key
    std::string name;
    std::string unit;
    std::string from;  // these two are display texts
    std::string to;
    ValueStatus status;

    bool operator==(const ValueRow&) const = default;
};

struct Preview {
    std::vector<ValueRow> rows;      // none for a parameter that is at its default and stays there
    std::vector<std::string> notes;  // what writing the device would warn of
};

Preview values(const Stock& stock, std::string_view key, double bpm);

// The key itself for a parameter without a display name.
std::string paramName(std::string_view key);
std::string fmt(double value, std::string_view unit, std::string_view key);

}  // namespace trell::FXMap

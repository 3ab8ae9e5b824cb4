// The parameters of Audio Units, and their values on Logic's automation scale.
// No Audio Unit can run on this system, so the lists come from the JSON file that TRELL_AU_PARAMS names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trell::AUParams {

struct Param {
    int64_t id = 0;
    std::string name;
    int64_t unit = 0;  // 1 is indexed, 2 is boolean
    double min = 0;
    double max = 0;
    uint32_t flags = 0;

    bool operator==(const Param&) const = default;
};

// In the unit's order. The key is "type:subtype:manufacturer". None for a unit that is not known.
std::optional<std::vector<Param>> paramList(const std::string& key);
// The parameter file for those of the units that are known.
std::string cacheJSON(const std::vector<std::string>& keys);

// How many steps Logic divides a parameter's range into, and the highest index of an indexed one.
int steps(const Param& param);
int span(const Param& param);

// Between the model's 0 to 1 and Logic's 0 to 127.
double logicValue(const Param& param, double value);
double modelValue(const Param& param, double value);

}  // namespace trell::AUParams

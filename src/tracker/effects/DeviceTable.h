// The Renoise effects that are converted: what each becomes, and what its automation drives.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trell::RenoiseFX {

struct Parameter {
    enum class Law { linear, curved };  // from the automation's value to the neutral one

    std::string name;  // empty where there is nothing to convert
    double low = 0;    // in the device's own unit
    double high = 0;
    std::vector<std::string> keys;  // the neutral parameters that it drives
    Law law = Law::linear;

    // The value that an automation point from 0 to 1 stands for.
    double native(double normalised) const;
};

struct DeviceType {
    std::string_view kind;  // of the neutral record, or "eq"
    std::string_view name;
    std::vector<Parameter> parameters;  // from Renoise's index 1; index 0 is always the on/off switch
};

// Null for a type that is not converted.
const DeviceType* deviceType(std::string_view type);

}  // namespace trell::RenoiseFX

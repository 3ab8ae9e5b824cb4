// What the user calls Renoise's devices, converted or not.
#pragma once

#include <string>
#include <string_view>

namespace trell::Tracker {

std::string deviceName(std::string_view type);

// Whether it only moves the parameters of other devices.
bool isMetaDevice(std::string_view type);

}  // namespace trell::Tracker

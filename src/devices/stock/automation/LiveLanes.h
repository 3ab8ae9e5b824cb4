// Stock lanes to and from the envelopes of Live's built-in devices.
#pragma once

#include "devices/stock/automation/LanePoints.h"
#include "devices/stock/automation/LiveLaneTable.h"
#include "devices/stock/automation/StockLane.h"

namespace trell::StockAuto {

struct LiveEnvelope {
    std::string path;    // of the parameter, inside the device's element
    AutomationPtr lane;  // in that parameter's values; null when the lane cannot be written
    std::string note;    // for the user: what was altered, if anything, or why there is no lane
};

// `deviceClass` is the class that the plug-in was written as.
LiveEnvelope liveWriter(const Automation& lane, const Plugin& plugin, std::string_view deviceClass, double sampleRate,
                        double bpm);

// The stock lanes that an envelope of one parameter stands for: one for each key that the parameter carries in the
// device's current mode, and none when it carries none.
struct LiveParameter {
    std::string_view deviceClass;
    std::string_view path;
    ParameterReader read;  // of the same device
    double sampleRate;
};
std::vector<AutomationPtr> liveReader(const Automation& envelope, const PluginPtr& plugin,
                                      const LiveParameter& parameter);

}  // namespace trell::StockAuto

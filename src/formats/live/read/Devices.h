// Reading a set's device chains: racks that give way to their one chain, and each device as a plug-in, Drum Racks
// as the pads of a drum machine.
#pragma once

#include <memory>

#include "devices/stock/Notes.h"
#include "formats/live/read/Samples.h"
#include "model/Project.h"
#include "platform/Xml.h"

namespace trell::AbletonReader {

using Warn = StockFX::Warn;

struct FlatDevice {
    XmlElement element;
    bool on;  // false when a rack around it is off
};

// Gives the parameters that a rack's macros drive the values that the macros set; nested racks keep their own.
void bakeMacros(XmlElement rack);
// The device list of a rack that gives way to its one audible chain; none for any other device.
XmlElement singleChainDevices(XmlElement rack);

class DeviceReader {
public:
    // Warnings go to `song`; the devices that go back to a set as they were read keep `set` alive.
    DeviceReader(std::shared_ptr<const XmlDocument> set, SampleFinder& samples, Project& song);

    // Racks.
    std::vector<FlatDevice> flatDevices(const std::vector<XmlElement>& devices, const std::string& where, bool rackOn);
    std::vector<std::vector<PluginPtr>> rackChains(XmlElement rack, std::string_view trackTag,
                                                   const std::string& where);

    // Devices.
    PluginPtr device(XmlElement element, std::string_view trackTag, bool first, const std::string& where);

    // Drum Racks.
    std::vector<TrackPtr> drumChains(XmlElement rack, const std::string& where);

private:
    // A native device in neutral terms, where the model has them: false when it stays what it is.
    struct Settings;
    bool describe(Plugin& plugin, const Settings& settings, const std::string& deviceClass, const std::string& where);
    void keepLiveDevice(Plugin& plugin, XmlElement element, const std::string& deviceClass, size_t notesBefore);
    void readRackChains(Plugin& rack, XmlElement element, std::string_view trackTag, const std::string& where);
    // The devices of a pad chain on the pad's track; `first` when none stands before them.
    void padDevices(Track& pad, const std::vector<XmlElement>& devices, bool first, const std::string& where);
    // Notes on a device, in the form "'<device>' on '<where>': <text>".
    struct DevicePlace;
    static Warn deviceWarn(const DevicePlace& place);
    void warn(std::string text) { song_.warnings.push_back(std::move(text)); }

    std::shared_ptr<const XmlDocument> set_;
    bool currentSchema_;  // a set of Live 12
    SampleFinder& samples_;
    Project& song_;
};

}  // namespace trell::AbletonReader

// Reading a set's device chains: racks that give way to their one chain, and each device as a plug-in, Drum Racks
// as the pads of a drum machine.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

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

// The parameters that racks' macros drive, each under the innermost rack that holds it: nested racks keep their own
// macros. Found from `arrangers`, the set's `ArrangerAutomation` elements in document order, rather than by a walk over
// every element of every rack.
class MacroMappings {
public:
    explicit MacroMappings(std::span<const XmlElement> arrangers);

    // Gives the parameters that the rack's macros drive the values that the macros set.
    void bake(XmlElement rack) const;

    // What a parameter's bake looks at: its first child of each name, and the macro that its mapping names.
    struct Parameter {
        XmlElement manualValue;
        XmlElement arranger;  // `ArrangerAutomation`
        XmlElement range;     // `MidiControllerRange`
        int controller = -1;
    };

private:
    std::unordered_map<XmlElement, std::vector<Parameter>, XmlElement::Hash> byRack_;
};

// The device list of a rack that gives way to its one audible chain; none for any other device.
XmlElement singleChainDevices(XmlElement rack);

class DeviceReader {
public:
    // `sampleRate` is the song's; warnings go to `warnings`. The devices that go back to a set as they were read keep
    // `set` alive.
    DeviceReader(std::shared_ptr<const XmlDocument> set, SampleFinder& samples, int sampleRate,
                 std::vector<std::string>& warnings);

    // Racks.
    std::vector<FlatDevice> flatDevices(const std::vector<XmlElement>& devices, const std::string& where, bool rackOn);
    std::vector<std::vector<PluginPtr>> rackChains(XmlElement rack, std::string_view trackTag,
                                                   const std::string& where);

    // Devices.
    PluginPtr device(XmlElement element, std::string_view trackTag, bool first, const std::string& where);

    // Drum Racks.
    std::vector<TrackPtr> drumChains(XmlElement rack, const std::string& where);

    // A device keyed by a track's audio, which is found once every track is read.
    struct KeyedByTrack {
        PluginPtr plugin;
        std::string trackId;
        std::string where;
    };
    std::vector<KeyedByTrack> takeKeyedByTracks() { return std::exchange(keyedByTracks_, {}); }

private:
    // A native device in neutral terms, where the model has them: false when it stays what it is.
    struct Settings;
    bool describe(Plugin& plugin, const Settings& settings, const std::string& deviceClass, const std::string& where);
    void keepLiveDevice(Plugin& plugin, XmlElement element, const std::string& deviceClass, size_t notesBefore);
    // The audio that keys the device, where its side-chain is on.
    void readSideChain(const PluginPtr& plugin, XmlElement sideChain, const std::string& where);
    void readRackChains(Plugin& rack, XmlElement element, std::string_view trackTag, const std::string& where);
    // The devices of a pad chain on the pad's track; `first` when none stands before them.
    void padDevices(Track& pad, const std::vector<XmlElement>& devices, bool first, const std::string& where);
    // Notes on a device, in the form "'<device>' on '<where>': <text>".
    struct DevicePlace;
    static Warn deviceWarn(const DevicePlace& place);
    // Made when a rack first asks: most sets have none that gives way to its chain.
    const MacroMappings& macroMappings();
    void warn(std::string text) { warnings_.push_back(std::move(text)); }

    std::shared_ptr<const XmlDocument> set_;
    std::optional<MacroMappings> macroMappings_;
    std::vector<KeyedByTrack> keyedByTracks_;
    bool currentSchema_;  // a set of Live 12
    SampleFinder& samples_;
    int sampleRate_;
    std::vector<std::string>& warnings_;
};

}  // namespace trell::AbletonReader

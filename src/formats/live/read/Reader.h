// The state of one read of a Live set, and the steps that share it. Each concept has a source file of its own:
// tracks, clips, samples, envelopes, racks, devices, Simpler and Drum Racks.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <unordered_set>

#include "base/Limits.h"
#include "devices/stock/Notes.h"
#include "formats/live/read/Clips.h"
#include "formats/live/read/Envelopes.h"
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

class Reader {
public:
    // `liveSet` lies in the document.
    Reader(const Path& url, std::shared_ptr<const XmlDocument> document, XmlElement liveSet);

    Project read();

    // Tracks.
    ChannelPtr channel(XmlElement track, bool isMaster);

    // Racks.
    std::vector<FlatDevice> flatDevices(const std::vector<XmlElement>& devices, const std::string& where, bool rackOn);
    std::vector<std::vector<PluginPtr>> rackChains(XmlElement rack, std::string_view trackTag,
                                                   const std::string& where);

    // Devices.
    PluginPtr device(XmlElement element, std::string_view trackTag, bool first, const std::string& where);
    // A native device in neutral terms, where the model has them: false when it stays what it is.
    bool describe(Plugin& plugin, XmlElement element, const std::string& deviceClass, const std::string& where);
    void keepLiveDevice(Plugin& plugin, XmlElement element, const std::string& deviceClass, size_t notesBefore);
    void readRackChains(Plugin& rack, XmlElement element, std::string_view trackTag, const std::string& where);

    // Drum Racks.
    std::vector<TrackPtr> drumChains(XmlElement rack, const std::string& where);
    // The devices of a pad chain on the pad's track; `first` when none stands before them.
    void padDevices(Track& pad, const std::vector<XmlElement>& devices, bool first, const std::string& where);

private:
    struct TrackEntry {
        TrackPtr track;
        XmlElement element;
        EnvelopeIndex envelopes;  // kept from reading the channel for reading the sends
    };

    // The steps of `read`, in order.
    XmlElement mainTrack() const;
    void readTempo(XmlElement main, XmlElement mixer);
    void readMeter(XmlElement main, XmlElement mixer);
    void readLocators();
    void readGrooveAmount(XmlElement mixer);
    void readTracks();
    TrackPtr readTrack(XmlElement element, TrackKind kind);
    void readClips(Track& track, XmlElement element);
    void readDelay(Track& track, XmlElement element);
    void readSends();
    void readOutputs();
    void readMidiInputs();
    void nestTracks();
    void reportLosses();
    void readScenes();

    void warn(std::string text) { p_.warnings.push_back(std::move(text)); }
    Warn deviceWarn(const std::string& device, const std::string& where);

    Path url_;
    std::shared_ptr<const XmlDocument> document_;  // kept by the devices that go back to a set as they were read
    XmlElement root_;
    XmlElement ls_;
    Project p_;
    ControllerTargets ctl_;
    EnvelopeReader envelopes_;
    std::optional<ClipReader> clips_;  // once the tempo is known

    std::vector<TrackEntry> tracks_;
    std::vector<TrackPtr> returns_;
    std::map<std::string, TrackPtr, std::less<>> byId_;
    int unmapped_ = 0;
    int externalOutputs_ = 0;
    int takeClips_ = 0;
    SampleFinder samples_;
};

}  // namespace trell::AbletonReader

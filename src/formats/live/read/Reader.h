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
#include "formats/live/read/Devices.h"
#include "formats/live/read/Envelopes.h"
#include "formats/live/read/Samples.h"
#include "model/Project.h"
#include "platform/Xml.h"

namespace trell::AbletonReader {

class Reader {
public:
    // `liveSet` lies in the document.
    Reader(const Path& url, std::shared_ptr<const XmlDocument> document, XmlElement liveSet);

    Project read();

    // Tracks.
    ChannelPtr channel(XmlElement track, bool isMaster);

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

    Path url_;
    std::shared_ptr<const XmlDocument> document_;  // kept by the devices that go back to a set as they were read
    XmlElement root_;
    XmlElement ls_;
    Project p_;
    SampleFinder samples_;
    ControllerTargets ctl_;
    EnvelopeReader envelopes_;
    std::optional<ClipReader> clips_;  // once the tempo is known
    DeviceReader devices_;

    std::vector<TrackEntry> tracks_;
    std::vector<TrackPtr> returns_;
    std::map<std::string, TrackPtr, std::less<>> byId_;
    int unmapped_ = 0;
    int externalOutputs_ = 0;
    int takeClips_ = 0;
};

}  // namespace trell::AbletonReader

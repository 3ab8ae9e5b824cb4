// One set write: the plan and the objects that each step of it fills, and the steps that write the tracks, their
// clips, devices and automation into the template. One `SetWriter` lives for one write.
#pragma once

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <tuple>

#include "devices/stock/Notes.h"
#include "formats/live/write/ClipEnvelopes.h"
#include "formats/live/write/Clips.h"
#include "formats/live/write/DeviceWriter.h"
#include "formats/live/write/Parameters.h"
#include "formats/live/write/SampleFolder.h"
#include "formats/live/write/SetIds.h"
#include "formats/live/write/SetLosses.h"
#include "formats/live/write/SetPlan.h"
#include "formats/live/write/SetTemplate.h"
#include "formats/live/write/SetValues.h"
#include "formats/live/write/TrackEnvelopes.h"
#include "formats/live/write/TrackRouting.h"
#include "model/Project.h"

namespace trell::AbletonWriter {

class SetWriter {
public:
    SetWriter(Project& song, Path out, Path templateFile);

    Counts write(bool drumTracks);

    // Identifiers
    // Gives each target of the subtree a fresh id, and each reference to one of them within it the same.
    void freshIds(XmlElement subtree);

    // Tracks
    XmlElement newTrack(std::string_view kind, const std::string& name, const ChannelPtr& channel, int groupID, int id,
                        const SetPlan& plan, const Color& color);
    void sizeClipSlots(XmlElement track, int nScenes);
    void writeMixer(XmlElement track, const std::string& name, const ChannelPtr& channel, const SetPlan& plan);
    void emit(const TrackPtr& track, int groupID, const SetPlan& plan);
    void emitDrumMachine(const TrackPtr& track, int groupID, const SetPlan& plan);
    void leaf(const TrackPtr& track, int groupID, const SetPlan& plan, bool withMixer,
              const std::optional<std::vector<AutomationPtr>>& midiLanes);
    void leafRouted(const TrackPtr& track, int groupID, const SetPlan& plan);
    std::optional<std::pair<PluginPtr, PluginPtr>> midiFxRoute(const Track& track);

    // Clips
    XmlElement audioElPlain(XmlElement parent, const AudioClip& clip, int id, double start, double length, bool loopOn,
                            int color);

    // Automation
    void lanes(XmlElement track, XmlElement mixer, const Channel& channel, const ReturnIndex& ridx,
               const DeviceMap& devices);

    Project& p;
    Path out;
    SetTemplate set;
    DeviceWriter deviceWriter;
    SetIds ids;
    TrackEnvelopes envelopes;
    TempoMap tempo;
    SampleFolder samples;
    Counts stats;
    SetLosses losses;
    TrackRouting routing;
    SetShared shared{p, ids, samples, losses};
    XmlDocument scratch{"Scratch"};  // where elements are built before they find their place
};

// Tracks
std::vector<AutomationPtr> midiLanes(const ChannelPtr& channel);
std::string volumeText(double gain);
// The track's delay, in milliseconds, where the track element has one.
void writeDelay(XmlElement track, double ms);

}  // namespace trell::AbletonWriter

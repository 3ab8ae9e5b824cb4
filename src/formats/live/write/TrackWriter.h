// The set's tracks. Each top-level track in the song's order: a group with the tracks it holds, a drum machine as
// one MIDI track whose instrument is a Drum Rack, a leaf track with its clips (one that plays a MIDI effect Live
// cannot load before its instrument as two); then the return tracks; then the routes between them, once every track
// they name is written.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/live/write/ChannelLanes.h"
#include "formats/live/write/DeviceWriter.h"
#include "formats/live/write/SetPlan.h"
#include "formats/live/write/SetShared.h"
#include "formats/live/write/SetTemplate.h"
#include "formats/live/write/TrackRouting.h"
#include "model/TempoMap.h"

namespace trell::AbletonWriter {

class TrackWriter {
public:
    explicit TrackWriter(TempoMap tempo) : tempo_(std::move(tempo)) {}

    // What the tracks are written with, besides what this stage holds: the plan, the set they go into, the stages
    // that write their devices and lanes, and what the whole write shares.
    struct Inputs {
        const SetPlan& plan;
        const SetTemplate& set;
        DeviceWriter& devices;
        ChannelLanes& lanes;
        SetShared& shared;
    };
    void write(const Inputs& in);
    // Every route to a track, once the tracks and the main track are written: a track may take its input from one
    // written after it, and a device on any of them, the main track's too, its side-chain.
    void route(DeviceWriter& devices, Project& song);

    // What was written, by kind.
    const Counts& counts() const { return counts_; }

private:
    struct Leaf;

    // A kind of track as each of the set starts: with a slot for each scene, a send for each return track and no
    // devices. It is made once for the set, outside it, so that what is the same for each track is done once.
    struct Layout {
        XmlElement element;
        IdLayout ids;
    };
    const Layout& layout(std::string_view kind, const Inputs& in);
    XmlElement newTrack(std::string_view kind, const std::string& name, const ChannelPtr& channel, int groupID, int id,
                        const Color& color, const Inputs& in);
    void writeMixer(XmlElement track, const std::string& name, const ChannelPtr& channel, const Inputs& in);
    void emit(const TrackPtr& track, int groupID, const Inputs& in);
    void emitDrumMachine(const TrackPtr& track, int groupID, const Inputs& in);
    // A leaf track as written: its id and its element in the set.
    struct WrittenLeaf {
        int id;
        XmlElement element;
    };
    WrittenLeaf leaf(const TrackPtr& track, int groupID, bool withMixer,
                     const std::optional<std::vector<AutomationPtr>>& midiLanes, const Inputs& in);
    void leafRouted(const TrackPtr& track, int groupID, const Inputs& in);
    void returnTracks(const Inputs& in);
    // The audio the track takes in, where its element has an input and the song says; else the template's.
    void audioInput(XmlElement element, const Track& track);
    // None when the clip's file cannot be read as audio, or nothing of the clip is left after its silent lead-in.
    XmlElement audioClip(XmlElement parent, const AudioClip& clip, int id, double start, double length, bool loopOn,
                         int color, SetShared& shared);

    TrackRouting routing_;
    TempoMap tempo_;
    std::map<std::string, Layout, std::less<>> layouts_;  // by kind
    Counts counts_;
};

// The channel's devices into the track's device list, then its lanes onto them and onto the track's mixer: for a
// track, and for the main track.
void writeChannel(XmlElement track, const Channel& channel, bool midi, const std::string& where,
                  const ReturnIndex& returns, DeviceWriter& devices, ChannelLanes& lanes, SetShared& shared);

// A channel that plays as `from` does, with those of its plug-ins that `keep` takes.
ChannelPtr channelLike(const Channel& from, const std::function<bool(const PluginPtr&)>& keep);
// A track written in the place of `from`, to play its MIDI clips and launcher slots: it has their colour and takes the
// MIDI input `from` took, with its monitoring. Its channel is a new one.
TrackPtr trackPlaying(const Track& from, std::string name, TrackKind kind);
// The channel's track-level MIDI controller lanes that hold points.
std::vector<AutomationPtr> midiLanes(const ChannelPtr& channel);
// A mixer's volume within Live's fader, with a warning on the channel at `where` when it is above the top.
double faderVolume(double gain, const std::string& where, Project& song);
// The track's delay, where the track element has one: in samples where the song held it so, else in milliseconds.
void writeDelay(XmlElement element, const Track& track, const Project& song);
// The delay of a track written in the place of `from`.
void copyDelay(const Track& from, Track& to);

}  // namespace trell::AbletonWriter

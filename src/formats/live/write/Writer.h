// One set write: the plan and the objects that each step of it fills, and the steps that write the tracks, their
// clips, devices and automation into the template. One `SetWriter` lives for one write.
#pragma once

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <tuple>

#include "devices/stock/Notes.h"
#include "formats/live/write/LivePresets.h"
#include "formats/live/write/Parameters.h"
#include "formats/live/write/SampleFolder.h"
#include "formats/live/write/SetIds.h"
#include "formats/live/write/SetLosses.h"
#include "formats/live/write/SetTemplate.h"
#include "formats/live/write/SetValues.h"
#include "formats/live/write/TrackEnvelopes.h"
#include "formats/live/write/TrackRouting.h"
#include "model/Project.h"

namespace trell::AbletonWriter {

// The identity of a MIDI controller lane.
struct LaneKey {
    AutoKind kind;
    int ch;
    std::optional<int> cc;
    auto operator<=>(const LaneKey&) const = default;
};
LaneKey laneKey(const Automation& lane);

// A clip on the arrangement, with the length it is written with.
struct ClipSpan {
    double start;
    double length;
};

// Devices written for plug-ins, by plug-in.
using DeviceMap = std::map<Serial, XmlElement>;
// Return tracks by track, and their position.
using ReturnIndex = std::map<Serial, int>;

// What the set is made of before a track is written.
struct SetPlan {
    std::vector<TrackPtr> returns;  // in the song's order
    ReturnIndex returnIndex;
    // As many scenes as the template, the song or its highest launcher slot needs; at least one.
    int scenes = 1;
    std::set<Serial> racks;           // the drum machines written as Drum Racks
    std::vector<GroovePtr> grooves;   // the set's groove pool: the song's grooves, then any that a clip plays to
    std::map<Serial, int> grooveIds;  // by groove, its place in the pool
};

struct PluginParameter {
    int64_t number;
    std::string name;
    double value;
};

// The returns, scenes and Drum Racks of the song, once the drum machines that are not written as Drum Racks are split.
// Fails when the song asks for more tracks, scenes or slots than a set is written with.
SetPlan planSet(const Project& song, XmlElement liveSet, std::set<Serial> racks);

class SetWriter {
public:
    SetWriter(Project& song, Path out, Path templateFile);

    Counts write(const SetPlan& plan);

    // Set level
    void scenes(XmlElement scenesElement, int count);
    void sendSwitches(const std::vector<TrackPtr>& returns);
    void master();
    void masterTempo(XmlElement main, XmlElement mixer);
    void masterMeter(XmlElement main, XmlElement mixer);
    void locators();
    void groovePool(const SetPlan& plan);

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
    void clipEnvelopes(XmlElement clipElement, const MidiClip& clip, const std::map<int, std::string>& targets,
                       const std::vector<AutomationPtr>& extra);

    // Samples and Simpler
    XmlElement samplePart(XmlElement parent, const Sample& sample, int root, int64_t first, int64_t end,
                          std::array<int, 4> ranges, int id, const Val& detune, const Val& vol, const Val& pan);
    void warpProperties(XmlElement part, int64_t frames, int64_t rate);
    void zoneParts(XmlElement parts, const Sampler& sampler, int root, const Plugin& plugin, const std::string& where);
    // None when no Simpler is made; `cause` then says why, and is empty when Live's Simpler preset is missing.
    XmlElement simplerEl(XmlElement devices, int id, const Sampler& sampler, const Plugin& plugin,
                         const std::string& where, std::string& cause);
    XmlElement simplerRexEl(XmlElement devices, int id, const RexLoop& loop, const Plugin& plugin,
                            const std::string& where, std::string& cause);

    // Automation
    void lanes(XmlElement track, XmlElement mixer, const Channel& channel, const ReturnIndex& ridx,
               const DeviceMap& devices);
    int laneEvents(XmlElement events, AutoKind kind, const Automation& lane);
    int ownEvents(XmlElement events, XmlElement parameter, const Automation& lane);
    int floatEvents(XmlElement events, const Automation& lane, bool clip, const std::function<double(double)>& map);

    // Devices
    // What a track's devices become: MIDI effects, then its one instrument, then audio effects; the rest is lost
    // with a note and a to-do entry.
    struct DeviceLists {
        bool midi = false;
        std::vector<PluginPtr> midiFX, instruments, effects;
    };
    std::vector<PluginPtr> deviceList(const Channel& channel, bool midi, const std::string& where);
    void sortInstrument(const PluginPtr& plugin, const std::string& label, const std::string& where,
                        DeviceLists& lists);
    void sortPlugin(const PluginPtr& plugin, const std::string& where, DeviceLists& lists);
    // A to-do entry for a device that did not carry over whole, naming the source's device and VST3.
    void deviceTodo(const Plugin& plugin, const std::string& where, std::string_view action, const std::string& problem,
                    const std::string& note);
    void loseDevice(const Plugin& plugin, const std::string& where, const std::string& problem,
                    const std::string& warning);
    DeviceMap devices(XmlElement list, const Channel& channel, bool midi, const std::string& where);
    XmlElement deviceEl(XmlElement list, int index, const PluginPtr& plugin, const Channel& channel,
                        const std::string& where);
    XmlElement describedDeviceEl(XmlElement list, int index, const PluginPtr& plugin, const Channel& channel,
                                 const std::string& where);
    XmlElement rexDeviceEl(XmlElement list, int index, const Plugin& plugin, const std::string& where);
    XmlElement samplerDeviceEl(XmlElement list, int index, const Plugin& plugin, const std::string& where);
    XmlElement stockEl(XmlElement devices, int id, const Plugin& plugin, const Stock& stock, const std::string& where);
    XmlElement eq8El(XmlElement devices, int id, const Plugin& plugin, const std::string& where);
    // Lays the settings of the element a Live set held for the plug-in over the device written for it.
    void carryLiveDevice(XmlElement device, const Plugin& plugin, const std::string& where);
    void carrySettings(XmlElement from, XmlElement to, bool current, std::vector<std::string>& left,
                       const std::string& path);
    XmlElement vst3DeviceEl(XmlElement devices, int id, const Plugin& plugin,
                            const std::vector<PluginParameter>& parameters, const std::string& where);
    XmlElement auDeviceEl(XmlElement devices, int id, const Plugin& plugin,
                          const std::vector<PluginParameter>& parameters);
    XmlElement externalEl(XmlElement devices, int id, const Plugin& plugin, const std::string& where);

    // Drum Racks
    XmlElement drumRackEl(XmlElement parent, XmlElement before, const Track& group);
    // The branch of one child of the group: a pad, or a nested drum machine with its own Drum Rack.
    void drumBranch(XmlElement branches, int id, const Track& group, const Track& child);

    // The devices' shared parameter elements.
    XmlElement target(XmlElement parent, std::string_view name);
    XmlElement onOff(XmlElement parent, std::string_view name, bool on);
    XmlElement floatParam(XmlElement parent, std::string_view name, double value, double min, double max);
    void mpe(XmlElement parent);
    ParameterMaker maker() { return ids.maker(); }
    XmlElement pluginHead(XmlElement devices, std::string_view name, int id, const Plugin& plugin, bool showPresetName);
    void pluginTail(XmlElement device, const std::vector<PluginParameter>& parameters);
    void presetCommon(XmlElement preset, const Plugin& plugin);

    // A note on a device: "'<device>' on '<place>': <text>".
    void deviceNote(const Plugin& plugin, const std::string& where, std::string_view text);

    Project& p;
    Path out;
    SetTemplate set;
    SetIds ids;
    TrackEnvelopes envelopes;
    TempoMap tempo;
    SampleFolder samples;
    Counts stats;
    SetLosses losses;
    TrackRouting routing;
    LivePresets presets;
    XmlDocument scratch{"Scratch"};  // where elements are built before they find their place
};

// Clips
// A clip's groove, and a launcher clip's quantisation.
void clipSettings(XmlElement clip, const GroovePtr& groove, std::optional<LaunchQuantisation> launch,
                  const std::map<Serial, int>& grooveIds);
void clipCommon(XmlElement clip, int id, double time, double curStart, double curEnd, double loopStart, double loopEnd,
                bool loopOn, const std::string& name, int color, bool warped);
std::pair<XmlElement, int> midiClipEl(XmlElement parent, int id, double time, double length, const MidiClip& clip,
                                      bool loopOn, int color);
struct KeyedNote {
    Note note;
    double duration;
};
std::pair<std::vector<KeyedNote>, int> keyNotes(std::vector<Note> notes);
int overlapCut(const std::vector<Note>& notes);
// How many of the notes are left out, since a note of their key starts with them.
int stackedNotes(const std::vector<Note>& notes);
XmlElement audioClipEl(XmlElement parent, int id, double time, double length, const std::string& name, int color,
                       bool warped, double loopStart, double loopEnd, bool loopOn,
                       const std::vector<WarpMarker>& markers, const Sample& sample, double gain);
std::vector<WarpMarker> cleanMarkers(std::vector<WarpMarker> markers);
// The reference to a placed file, as clips and sample parts hold it.
XmlElement sampleRef(XmlElement parent, const Sample& sample, int64_t duration);

// Items laid out one after another, each with its written length.
template <class Item>
struct Kept {
    Item item;
    double length;
};
template <class Item, class Start, class Length, class Rank>
std::vector<Kept<Item>> trimmed(const std::vector<Item>& items, Start start, Length length, Rank rank) {
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::ranges::stable_sort(order, [&](size_t a, size_t b) {
        if (start(items[a]) != start(items[b])) return start(items[a]) < start(items[b]);
        if (rank(items[a]) != rank(items[b])) return rank(items[a]) < rank(items[b]);
        return length(items[a]) > length(items[b]);
    });
    std::vector<Kept<Item>> kept;
    for (size_t k = 0; k < order.size(); ++k) {
        const Item& item = items[order[k]];
        double written = length(item);
        if (k + 1 < order.size()) {
            const double next = start(items[order[k + 1]]);
            if (next < start(item) + length(item) - 1e-6) written = next - start(item);
        }
        if (written > 1e-6) kept.push_back({item, written});
    }
    return kept;
}

// Clip envelopes
std::optional<int> controllerSlot(const Automation& lane);
std::vector<std::vector<AutomationPtr>> trackMidiSlices(const std::vector<AutomationPtr>& lanes,
                                                        const std::vector<ClipSpan>& spans);
bool laneOutside(const Automation& lane, const std::vector<ClipSpan>& spans);

// Tracks
std::vector<AutomationPtr> midiLanes(const ChannelPtr& channel);
std::string volumeText(double gain);
// The track's delay, in milliseconds, where the track element has one.
void writeDelay(XmlElement track, double ms);

// Devices
// A VST3 class identifier: 32 hexadecimal digits.
bool isHex32(std::string_view text);
std::vector<int64_t> schemaKey(std::string_view version);
int64_t fourCCInt(std::string_view text);
std::optional<int64_t> auParamID(std::string_view text);
void hexText(XmlElement element, const std::optional<Bytes>& bytes);

}  // namespace trell::AbletonWriter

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
#include "formats/live/write/LivePresets.h"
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

// Devices written for plug-ins, by plug-in.
using DeviceMap = std::map<Serial, XmlElement>;

struct PluginParameter {
    int64_t number;
    std::string name;
    double value;
};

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

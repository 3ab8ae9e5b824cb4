// The devices of a set's tracks. A channel's plug-ins are sorted into what a Live track holds (MIDI effects, one
// instrument, audio effects), and each is written as the Live device that plays it: a plug-in built element by
// element, one of Live's own from its preset, an EQ Eight, a Simpler of a sampler or a REX loop, or an external
// instrument, with the settings a Live set gave it. A drum machine's pads become a Drum Rack.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/live/write/LivePresets.h"
#include "formats/live/write/SetShared.h"

namespace trell::AbletonWriter {

// Devices written for plug-ins, by plug-in.
using DeviceMap = std::map<Serial, XmlElement>;

class DeviceWriter {
public:
    // Live's presets are looked for beside `templateFile` first; `setVersion` is the set's `MinorVersion`.
    DeviceWriter(Path templateFile, std::string setVersion);

    LivePresets& presets() { return presets_; }

    // The channel's devices, appended to the list; `midi` for a MIDI track. What is left out is said in the song and
    // counted in the set's losses.
    DeviceMap devices(XmlElement list, const Channel& channel, bool midi, const std::string& where, SetShared& set);
    // The Drum Rack of the group's children, inserted before `before`. Fails without Live's Drum Rack.
    XmlElement drumRack(XmlElement parent, XmlElement before, const Track& group, SetShared& set);

    // What was written, by kind.
    const Counts& counts() const { return counts_; }
    // The side-chains written, each with the audio that keys it: the routing in each and its source.
    using SideChains = std::vector<std::pair<XmlElement, AudioSource>>;
    SideChains takeSideChains() { return std::exchange(sideChains_, {}); }
    // The version attributes the set is saved with, in the order they are set: those of each preset of a device
    // class newer than the set it went into.
    const std::vector<std::pair<std::string, std::string>>& setVersion() const { return versionAttributes_; }

private:
    XmlElement device(XmlElement list, int index, const PluginPtr& plugin, const Channel& channel,
                      const std::string& where, SetShared& set);
    XmlElement described(XmlElement list, int index, const PluginPtr& plugin, const Channel& channel,
                         const std::string& where, SetShared& set);
    XmlElement rexDevice(XmlElement list, int index, const Plugin& plugin, const std::string& where, SetShared& set);
    XmlElement samplerDevice(XmlElement list, int index, const Plugin& plugin, const std::string& where,
                             SetShared& set);
    XmlElement stock(XmlElement devices, int id, const Plugin& plugin, const Stock& stock, const std::string& where,
                     SetShared& set);
    XmlElement eq8(XmlElement devices, int id, const Plugin& plugin, const std::string& where, SetShared& set);
    // None when no Simpler is made; `cause` then says why, and is empty when Live's Simpler preset is missing.
    XmlElement simpler(XmlElement devices, int id, const Sampler& sampler, const Plugin& plugin,
                       const std::string& where, std::string& cause, SetShared& set);
    XmlElement simplerRex(XmlElement devices, int id, const RexLoop& loop, const Plugin& plugin,
                          const std::string& where, std::string& cause, SetShared& set);
    // The sampler's further zones, each a part of its own.
    void zoneParts(XmlElement parts, const Sampler& sampler, int root, const Plugin& plugin, const std::string& where,
                   SetShared& set);
    // The device's side-chain, keyed as the plug-in is, or by none.
    void keySideChain(XmlElement device, const Plugin& plugin);
    // The parts of a Simpler read from a set, as it held them, with their samples; false where it held none.
    bool heldParts(XmlElement parts, const Plugin& plugin, const std::string& where, SetShared& set);
    // The branch of one child of the group: a pad, or a nested drum machine with its own Drum Rack.
    void drumBranch(XmlElement branches, int id, const Track& group, const Track& child, SetShared& set);
    void movedSideChains(XmlElement built, XmlElement copy, size_t first);
    // The set takes the version of a preset newer than itself.
    void raiseVersion(const std::string& deviceClass);
    // A preset's device as each copy of it starts, with no preset reference, and the layout of its ids: made once for
    // each preset, by its class or its path. None without that reference.
    struct Preset {
        XmlElement device;
        IdLayout ids;
    };
    const Preset* preset(const std::string& key, XmlElement prototype);
    // A copy of the preset's device under the list, with its own id; none without a preset.
    static XmlElement presetCopy(XmlElement devices, const Preset* preset, int id);

    LivePresets presets_;
    XmlDocument scratch_{"Scratch"};  // where a Drum Rack is built before it finds its place
    XmlDocument presetDocument_{"Presets"};
    std::map<std::string, std::optional<Preset>, std::less<>> preparedPresets_;  // by `preset`'s key
    Counts counts_;
    SideChains sideChains_;
    std::string setVersion_;  // as the presets have raised it
    std::vector<std::pair<std::string, std::string>> versionAttributes_;
};

// A note on a device: "'<device>' on '<place>': <text>".
void deviceNote(Project& song, const Plugin& plugin, const std::string& where, std::string_view text);

// The numbers of a version text, for comparing versions: "12.1_345" gives 12, 1, 345.
std::vector<int64_t> schemaKey(std::string_view version);

}  // namespace trell::AbletonWriter

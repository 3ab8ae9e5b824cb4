// Editing the copies of template and seed devices: ids, names, kinds, patches, parameters and bypass, and the
// song's information strings.
#pragma once

#include "devices/stock/reason/Parm.h"
#include "formats/reason/format/Chunks.h"
#include "model/Plugin.h"

namespace trell::Reason {

// A big-endian u32; a negative value is its two's complement. Fails for a value that 32 bits cannot hold.
Bytes u32Bytes(int64_t value);

int64_t descID(const Node& device);
// Without a name the old one stays. A name is cut to 63 bytes, before a character that would be split.
void setDesc(Node& device, int64_t id, const std::optional<std::string>& name = std::nullopt);
Bytes kindOf(const Node& device);
// The patch name becomes "Init Patch".
void initPatch(Node& device);
// Replaces the values of ids the leaf holds; adds none.
Bytes setParm(ByteView parm, const ReasonFX::ParmTable& small, const ReasonFX::ParmTable& big);
// Whether the leaf holds every id of the tables.
bool parmHolds(ByteView parm, const ReasonFX::ParmTable& small, const ReasonFX::ParmTable& big);
// Whether the device could be switched to bypass.
bool setBypass(Node& device);
void wwwiSet(Node& wwwi, std::string_view key, std::string_view value);

// A VST3 class for Reason: its identifier, its name and the preset to load, if any.
struct VST3Description {
    std::string cid;
    std::string name;
    std::optional<Bytes> preset;
};
// The class that Reason can load for a plug-in; a state that cannot be carried adds its name to `lost`.
std::optional<VST3Description> reasonVST3(const Plugin& plugin, std::vector<std::string>& lost);
// A copy of a VST3 host seed that loads the class with its preset.
NodePtr vstDevice(const Node& seed, int64_t id, const std::string& name, const VST3Description& vst3);
// A copy of the MIDI Out seed that plays the instrument's port and channel.
NodePtr midiOutDevice(const Node& seed, int64_t id, const std::string& name, const ExternalInstrument& external);
// The patch of a Combinator that holds these devices.
Bytes combiPatchBody(const Bytes& seed, const std::vector<int64_t>& devices);

// The first child with this tag; fails, naming the damaged file, when there is none.
NodePtr need(const Node& node, std::string_view tag, std::string_view damaged);
NodePtr need(const NodePtr& node, std::string_view tag, std::string_view damaged);

}  // namespace trell::Reason

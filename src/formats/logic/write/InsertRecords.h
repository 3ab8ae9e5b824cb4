// The plug-in slot records of a channel strip: one builder for each kind of device the writer places (a hardware
// instrument, the Channel EQ, a built-in device, the Sampler and Quick Sampler, an Audio Unit, a built-in MIDI
// effect). Each takes the 36-byte header of the project's first slot record and builds a record ready to be placed;
// none touches the project.
#pragma once

#include <map>

#include "devices/stock/LogicDevice.h"
#include "devices/stock/Notes.h"
#include "formats/logic/format/ProjectData.h"
#include "formats/logic/format/SamplerIDs.h"
#include "model/Plugin.h"

namespace trell::Logic::LogicExtras {

// Audio Unit type to the kind number a slot record stores.
const std::map<std::string, int64_t, std::less<>>& auKind();

inline constexpr std::array<std::string_view, 2> samplerIDs{samplerID, quickSamplerID};

// Where a slot goes: the strip's key, the slot's code, and its position in the strip's list of plug-ins.
struct SlotPlace {
    int64_t stripKey;
    int64_t code;
    int64_t index;
};

LXRecord externalInsertRecord(ByteView templateHeader, SlotPlace place, const Plugin& plugin, const StockFX::Warn& warn,
                              std::string_view track);
LXRecord channelEQInsertRecord(ByteView templateHeader, SlotPlace place, const Plugin& plugin,
                               std::span<const double> params, int64_t stripChannels);
LXRecord stockInsertRecord(ByteView templateHeader, SlotPlace place, const Plugin& plugin,
                           const StockFX::LogicDevice& device, std::span<const double> params, int64_t stripChannels);
LXRecord samplerInsertRecord(ByteView templateHeader, SlotPlace place, const Plugin& plugin);
LXRecord quickSamplerInsertRecord(ByteView templateHeader, SlotPlace place, const Plugin& plugin);
// The two sampler identifiers go to their builders; any other is "type:subtype:manufacturer".
LXRecord auInsertRecord(ByteView templateHeader, SlotPlace place, const Plugin& plugin, int64_t stripChannels);
LXRecord arpInsertRecord(ByteView templateHeader, SlotPlace place, const Plugin& plugin,
                         const StockFX::LogicDevice& device, std::span<const double> params);
// Klopfgeist, the instrument that plays Logic's click, in the instrument slot of the Click's strip, as every project
// that Logic 11 saves holds it.
LXRecord clickInstrumentRecord(ByteView templateHeader, SlotPlace place);

// An Audio Unit preset in either form as the XML property list that a slot embeds, ending in one line feed.
Bytes aupresetXML(ByteView state);
// A four-character code in the order a slot stores it: reversed, padded with spaces.
Bytes ostype(std::string_view code);

}  // namespace trell::Logic::LogicExtras

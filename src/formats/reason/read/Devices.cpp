// The rack of a Reason song: its devices and cables, and what each device becomes in the song model.
#include "formats/reason/read/Devices.h"

#include <fmt/format.h>

#include "base/ByteReader.h"
#include "base/Text.h"
#include "devices/plugins/Bundles.h"
#include "devices/plugins/VST3Preset.h"
#include "devices/stock/Schema.h"
#include "devices/stock/notes/Arpeggiator.h"
#include "devices/stock/reason/Parm.h"
#include "devices/stock/reason/Patches.h"
#include "devices/stock/reason/ReasonFX.h"
#include "platform/Regex.h"

namespace trell::Reason {

namespace {

// Keys are matched exactly, either against a whole type or kind or against the last part of a
// dotted type, so a new entry must be spelled as the song writes it, upper and lower case
// included.
constexpr std::pair<std::string_view, std::string_view> deviceNames[] = {
    {id8Type, "ID8"},
    {"Combinator Of Devices", "Combinator"},
    {"MasterCompressor", "Master Bus Compressor"},
    {"ScalesAndChords", "Scales & Chords"},
    {"ReasonAmp", "Reason Amp"},
};

// A name without an entry comes back unchanged, so callers may pass in whatever label they have.
std::string displayName(const std::string& name) { return std::string(lookUp(deviceNames, name).value_or(name)); }

std::string kindOf(PluginRole role) {
    switch (role) {
        case PluginRole::instrument: return "instrument";
        case PluginRole::noteFX: return "midi_fx";
        // Leaves the switch for the return below it, which also keeps the function returning a
        // value for a role that has no case.
        case PluginRole::audioFX: break;
    }
    return "effect";
}

// Runs of anything but letters and digits become one space.
std::string normalisedName(std::string_view text) {
    // A separator is added only after a word and never twice, so leading ones vanish and trimming
    // removes the one that may trail. "--Foo_Bar  2!" becomes "foo bar 2". Bytes outside ASCII
    // count as separators too, since the test is by byte.
    std::string out;
    for (const char c : text) {
        const bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (word) {
            out += c;
        } else if (!out.empty() && out.back() != ' ') {
            out += ' ';
        }
    }
    return lowerASCII(trimmed(out));
}

Todo deviceTodo(const Plugin& plugin, const std::string& track, std::string problem, std::string action) {
    Todo entry{.track = track,
               .kind = kindOf(plugin.role),
               .what = Todo::label(plugin),
               .problem = std::move(problem),
               .action = std::move(action),
               .preset = Todo::presetOf(plugin)};
    const std::string device = Todo::deviceOf(plugin);
    // The source program and device are written together or not at all: where deviceOf gives no
    // name, both keep their defaults.
    if (!device.empty()) {
        entry.sourceApp = plugin.sourceApp;
        entry.device = device;
    }
    return entry;
}

}  // namespace

// Reads the entries of DEVL into a map by device id, with the ids kept apart in song order. An
// entry without a readable DESC has no id to be filed under and is skipped. The patch is a span
// into the song's bytes, so those must outlive the rack.
Rack devices(const Chunks& song) {
    Rack rack;
    for (const Chunks* device : lists(firstList(song, "DEVL"), "DEVI")) {
        const std::vector<ByteView> descs = leaves(*device, "DESC");
        if (descs.empty()) continue;
        const std::optional<Desc> desc = readDesc(descs.front());
        if (!desc) continue;
        Device read{.name = desc->name, .kind = desc->kind, .type = desc->type, .colour = desc->colour};
        read.parm = firstLeaf(*device, "PARM");
        ReasonFX::ParmTables tables = ReasonFX::parmTables(read.parm);
        read.small = std::move(tables.small);
        read.big = std::move(tables.big);
        read.chain = readChain(firstLeaf(*device, "DCHL"));
        // The PTCH list has a PARM and a DESC of its own, kept apart from those of the device:
        // loopOf reads the patch's PARM, while deviceSwitch reads the device's.
        const Chunks& patch = firstList(*device, "PTCH");
        read.patch = firstLeaf(patch, "BODY");
        read.ptchParm = firstLeaf(patch, "PARM");
        read.ptchDesc = firstLeaf(patch, "DESC");
        // Must come before the insert, after which the id would always be found. When an id comes
        // twice, the later device replaces the earlier one but keeps its place, so `order` holds
        // no id twice.
        if (!rack.devices.contains(desc->id)) rack.order.push_back(desc->id);
        rack.devices.insert_or_assign(desc->id, std::move(read));
    }
    return rack;
}

std::vector<Cable> cables(const Chunks& song) {
    std::vector<Cable> found;
    for (const ByteView leaf : leaves(firstList(song, "CCTL"), "CNCT")) {
        // A leaf that does not read as a cable is dropped, and the others keep their order, on
        // which the mixer's choice between rival cables depends.
        if (const std::optional<Cable> cable = readCable(leaf)) found.push_back(*cable);
    }
    return found;
}

// Takes the type, or the kind where there is none, then the device's own name, then "device", so
// the label is never empty.
std::string deviceLabel(const Device& device) {
    std::string label = device.type.empty() ? device.kind : device.type;
    if (label.starts_with("se.") || label.starts_with("com.")) {
        const std::string last = label.substr(label.rfind('.') + 1);
        static const Regex boundaries("(?<=[a-z])(?=[A-Z])|(?<=[A-Z])(?=[A-Z][a-z])");
        // The table is asked before the name is split: "MasterCompressor" would otherwise turn
        // into "Master Compressor" and miss its entry. An unlisted name is split where a small
        // letter meets a capital and before the last capital of a run, so "MIDIOutDevice" gives
        // "MIDI Out Device".
        label = lookUp(deviceNames, last) ? displayName(last) : boundaries.replaceAll(last, " ");
    }
    // Asked once more for labels that had no dotted prefix to cut, such as a plain kind.
    label = displayName(label);
    if (label.empty()) label = device.name;
    return label.empty() ? "device" : label;
}

// Tries three places in turn: a keyed value in an extension's PARM, a fixed byte of the PARM, and
// a property of the patch. No value means that the state is not known, which callers must not take
// for Off.
std::optional<int> deviceSwitch(const Device& device) {
    using namespace SwitchLayout;
    const ByteReader in(device.parm, std::endian::big);
    if (in.matches(0, extensionParm)) {
        const std::optional<int64_t> at = findBytes(device.parm, enabledKey);
        if (!at) return std::nullopt;
        // The key is followed by one byte that gives the value's type, and the value starts right
        // after it. Its width of 4, 2 or 1 bytes comes from that type, and it is read big-endian
        // and signed. An unknown type or a value cut short gives none.
        const int64_t type = *at + std::ssize(enabledKey);
        const std::optional<uint8_t> code = in.tryAt<uint8_t>(type);
        if (!code) return std::nullopt;
        switch (valueWidth(*code)) {
            case 4: return in.tryAt<int32_t>(type + 1);
            case 2: return in.tryAt<int16_t>(type + 1);
            case 1: return in.tryAt<int8_t>(type + 1);
            default: return std::nullopt;
        }
    }
    if (inParm(device.parm)) return device.parm[parmValue];
    const ReasonFX::ReasonProperties values = ReasonFX::xmlValues(device.patch);
    // The property is read as a real number, so it is rounded to the nearest state, halves away
    // from zero: 0.5 gives 1.
    if (const auto state = lookUp(values, patchProperty)) return clampToInteger<int>(roundHalfAway(*state));
    return std::nullopt;
}

void applySwitch(Plugin& plugin, const Device& device, const std::string& track, Project* song) {
    const std::optional<int> state = deviceSwitch(device);
    // An unknown state equals neither constant and leaves the plug-in as it is. This function only
    // ever switches off, so a plug-in that pluginOf has already disabled stays disabled even when
    // the device is On.
    if (state == SwitchLayout::bypass) plugin.enabled = false;
    if (state != SwitchLayout::off) return;
    plugin.enabled = false;
    if (!song) return;
    const TodoPtr kept = Todo::add(*song, deviceTodo(plugin, track,
                                                     "switched Off in Reason (it passed no sound there): converted as "
                                                     "bypassed",
                                                     Todo::actions(kindOf(plugin.role))));
    // The entry is completed through the pointer that add returns, and a name it already has is
    // kept.
    if (plugin.format == PluginFormat::vst3 && kept->vst3Name.empty()) {
        kept->vst3Name = plugin.name;
        kept->vst3Vendor = plugin.vendor;
    }
}

PluginPtr vst3Plugin(const Device& device, PluginRole role) {
    static const Regex pattern("^vst3\\.[0-9A-Fa-f]{32}\\.");
    const std::optional<Regex::Match> match = pattern.search(device.type);
    if (!match) return nullptr;
    // "vst3." takes 5 characters and the class id the next 32. The rest, after the dot that closes
    // the match, is the plug-in's name as the song gives it.
    const std::string cid = upperASCII(device.type.substr(5, 32));
    const std::string rest = device.type.substr(match->end);
    std::string name;
    std::string vendor;
    bool found = false;
    for (const VST3Twins::Bundle& bundle : VST3Twins::scan()) {
        // The first bundle that declares the class wins, as `found` makes the loop pass over those
        // after it. Ids are compared in capitals because the pattern accepts both cases.
        if (!bundle.classes || found) continue;
        for (const VST3Twins::DeclaredClass& declared : *bundle.classes) {
            if (upperASCII(declared.cid) != cid) continue;
            name = declared.name.empty() ? rest : declared.name;
            vendor = declared.vendor;
            found = true;
            break;
        }
    }
    // With no declared class the name comes from the type. The device's own name is preferred only
    // when it differs in nothing but case and punctuation, as "Foo-Bar" does from "foo bar";
    // otherwise a user may have renamed the device. The vendor stays empty then.
    if (!found) name = !device.name.empty() && normalisedName(device.name) == normalisedName(rest) ? device.name : rest;
    auto plugin = std::make_shared<Plugin>(name);
    plugin->format = PluginFormat::vst3;
    plugin->role = role;
    plugin->vendor = vendor;
    plugin->pluginID = cid;
    // The length is tested first, as taking a subspan past the end is undefined. A body without
    // the "VST3" mark, or a preset without state, leaves the plug-in with its name and id but no
    // state.
    if (std::ssize(device.patch) >= VST3BodyLayout::preset + 4 &&
        asText(device.patch.subspan(VST3BodyLayout::preset, 4)) == "VST3") {
        const ByteView preset = device.patch.subspan(VST3BodyLayout::preset);
        if (VST3Twins::vstpresetHasState(preset)) {
            plugin->state = toBytes(preset);
            plugin->stateExt = ".vstpreset";
        }
    }
    return plugin;
}

PluginPtr midiOutPlugin(const Device& device) {
    if (device.type != "se.propellerheads.externalmidiinstrument") return nullptr;
    const Chunks tree = readChunks(device.parm);
    ExternalInstrument external;
    for (const ByteView port : leaves(tree, "Port")) {
        using namespace MidiPortLayout;
        // Only the first port long enough to reach its name is used; shorter ones are passed over.
        if (std::ssize(port) < name) continue;
        const int64_t length = *u32At(port, nameLength);
        // The stored length is cut to the bytes that are there: 40 with 12 bytes left reads 12.
        external.midiPort = repairUTF8(asText(port.subspan(name, std::min<int64_t>(length, std::ssize(port) - name))));
        break;
    }
    const ByteView values = firstLeaf(firstList(tree, "DPro"), "PrpV");
    if (const std::optional<int64_t> at = findBytes(values, midiChannelKey)) {
        if (const std::optional<int32_t> channel = i32At(values, *at + std::ssize(midiChannelKey))) {
            // Stored channels count from 0 and the model's from 1. After clamping, 0 gives 1, 15
            // gives 16, and a stored 20 also gives 16.
            external.midiChannel = std::clamp(*channel, 0, 15) + 1;
        }
    }
    auto plugin = std::make_shared<Plugin>("External Instrument");
    plugin->role = PluginRole::instrument;
    plugin->pluginID = device.type;
    plugin->sourceApp = "Reason";
    plugin->external = external;
    return plugin;
}

namespace {

// A filter that passes nothing as it is read, where what opens it in Reason is not read: the text says what opens it,
// and the filter is read switched off, so that the sound passes as it does there. Empty for any other device.
std::string openedFilter(const Device& device, const ReasonFX::DeviceBytes& bytes, const Stock& stock) {
    if (!StockFX::filterClosed(stock)) return "";
    std::vector<std::string> movers;
    if (std::string own = ReasonFX::filterMovedBy(bytes); !own.empty()) movers.push_back(std::move(own));
    // Relies on markAutomated having run over the rack; before that the flag does not tell of a
    // lane.
    if (device.automated) movers.emplace_back("its automation");
    if (movers.empty()) return "";
    return fmt::format("{} open{} it from {:.1f} Hz, where a static filter passes nothing: read switched off, so "
                       "that the sound passes",
                       join(movers, " and "), movers.size() == 1 ? "s" : "", StockFX::ParamView(stock)["cutoff"]);
}

}  // namespace

void markAutomated(Rack& rack, const Sequencer& sequencer) {
    for (const SeqTrack& track : sequencer.tracks) {
        const bool moved = std::ranges::any_of(track.autos, [](const AutoLane& lane) { return !lane.clips.empty(); });
        // A lane without clips moves nothing, so it does not mark the device. A track whose device
        // is not in the rack is passed over.
        if (!moved) continue;
        if (const auto found = rack.devices.find(track.device); found != rack.devices.end())
            found->second.automated = true;
    }
}

// A VST3 type is tried first for every role, then the MIDI device for instruments, and what
// remains becomes a plug-in known by its label. Only effects go on to settings, equaliser and
// switch; the switch of an instrument or note effect is not applied.
PluginPtr pluginOf(const Device& device, PluginRole role, const std::string& track, Project* song) {
    if (PluginPtr plugin = vst3Plugin(device, role)) {
        if (role == PluginRole::audioFX) applySwitch(*plugin, device, track, song);
        return plugin;
    }
    if (role == PluginRole::instrument) {
        if (PluginPtr plugin = midiOutPlugin(device)) return plugin;
    }
    auto plugin = std::make_shared<Plugin>(deviceLabel(device));
    plugin->role = role;
    plugin->sourceApp = "Reason";
    plugin->pluginID = device.type;
    const std::string preset = trimmed(device.name);
    const std::string firstWord = lowerASCII(split(plugin->name, ' ').empty() ? "" : split(plugin->name, ' ').front());
    // The device's name is kept as a preset name only if it says something new. For "Master Bus
    // Compressor", a device called "master bus 2" starts with the label's first word and is left
    // out, while "Warm Glue" is kept.
    if (!preset.empty() && preset != track && !lowerASCII(preset).starts_with(firstWord)) plugin->presetName = preset;
    if (role != PluginRole::audioFX) return plugin;
    const ReasonFX::DeviceBytes bytes{device.type, device.patch, device.ptchParm, device.parm};
    plugin->stock = ReasonFX::stockFrom(bytes);
    plugin->eq = ReasonFX::eqFrom(device.type, device.patch);
    const std::string opened = plugin->stock ? openedFilter(device, bytes, *plugin->stock) : "";
    // Switched off whether or not a song is given; only the to-do below needs one.
    if (!opened.empty()) plugin->enabled = false;
    if (song && plugin->stock) {
        // One to-do at most comes from here: the text on the opened filter takes the place of the
        // general loss.
        const std::string loss = opened.empty() ? ReasonFX::readLoss(bytes) : opened;
        if (!loss.empty()) Todo::add(*song, deviceTodo(*plugin, track, loss, Todo::actions("effect_partial")));
    }
    // Comes last, so that an Off device gets its own to-do after the one on its settings.
    applySwitch(*plugin, device, track, song);
    return plugin;
}

std::optional<RexLoop> loopOf(const Device& device) {
    return Rex2::octoRex(device.patch, ReasonFX::parmTables(device.ptchParm).small, device.name, patchNameOf(device));
}

std::string patchNameOf(const Device& device) {
    return std::ssize(device.ptchDesc) >= PatchDescLayout::shortest
               ? countedString(device.ptchDesc, PatchDescLayout::name).first
               : "";
}

int nnxtZones(ByteView patch) {
    using namespace NNXTBodyLayout;
    const ByteReader in(patch, std::endian::big);
    // The size is tested before the bytes are indexed. A wrong head or a group count of 0 means no
    // zones.
    if (in.size() < groupsFrom || patch[0] != head[0] || patch[1] != head[1] || patch[5] != head[5] ||
        in.at<uint32_t>(groups) == 0)
        return 0;
    // From here the patch is known to hold groups, so 1 stands in wherever the zone count cannot
    // be reached.
    if (in.size() < groupsFrom + std::ssize(zonesMark)) return 1;
    // The search starts behind the header, so that bytes in it cannot pass for the mark.
    const std::optional<int64_t> at = findBytes(patch, zonesMark, groupsFrom);
    if (!at || !in.has(*at + zoneCount, 4)) return 1;
    return static_cast<int>(in.at<uint32_t>(*at + zoneCount));
}

PluginPtr arpeggiator(const Device& arp, const std::string& track, Project& song) {
    auto plugin = std::make_shared<Plugin>("Dual Arpeggio");
    plugin->role = PluginRole::noteFX;
    plugin->sourceApp = "Reason";
    plugin->pluginID = std::string(StockFX::reasonArpProduct);
    plugin->vendor = "Reason Studios";
    // Warnings met while reading the settings go to the song with the device and track in front,
    // as in "'Dual Arpeggio' on 'Bass': ...".
    plugin->stock = StockFX::arpFromReason(ReasonFX::xmlValues(arp.patch), StockFX::Warn([&](const std::string& text) {
                                               song.warnings.push_back("'Dual Arpeggio' on '" + track + "': " + text);
                                           }));
    return plugin;
}

}  // namespace trell::Reason

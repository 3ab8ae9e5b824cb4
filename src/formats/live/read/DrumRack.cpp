/*
 * Turns a Drum Rack's chains into tracks in one pass per chain: padTrack makes the track with the
 * chain's mixer, unwrap dissolves inner one-chain racks while following the played note, and
 * padDevices reads what is left into plug-ins. A chain that receives all notes and starts with a
 * playing multi-chain rack becomes a group instead, through a recursive call to drumChains.
 * feedSubgroups works on the finished track tree, so the tracks and the outer group's clips must
 * be there before it runs. Warnings from each step end up in the reader's one list.
 */
#include "formats/live/read/DrumRack.h"

#include <fmt/core.h>

#include <set>

#include "base/Collections.h"
#include "devices/sampler/DrumPads.h"
#include "devices/stock/LiveCatalogue.h"
#include "formats/live/format/Elements.h"
#include "formats/live/read/Simpler.h"
#include "formats/live/read/Values.h"
#include "model/BuiltInDevices.h"

namespace trell::AbletonReader {
namespace DrumRack {
namespace {

int wholeAt(XmlElement element, std::string_view path, int fallback) {
    return wholeOr(numberOf(element.value(path)), fallback);
}

std::vector<XmlElement> chainDevices(XmlElement branch) {
    std::vector<XmlElement> devices;
    for (const XmlElement list : branch.all(LiveFormat::drumChainDevicesPath)) append(devices, list.kids());
    return devices;
}

// Only an explicit "false" or a number up to 0.5 is off; a missing or unreadable switch counts as
// on.
bool isOn(XmlElement device) {
    const auto text = device.value("On/Manual");
    if (text == "false") return false;
    const auto number = numberOf(text);
    return !(number && *number <= 0.5);
}

}  // namespace

double param(XmlElement element, std::string_view name, double fallback) {
    return numberOf(element.child(name).value("Manual")).value_or(fallback);
}

namespace {

// The track's devices as they are read: a rack with one chain is that chain's devices.
XmlElement firstDrumRack(XmlElement devices) {
    for (XmlElement device = devices.firstKid(); device; device = device.nextKid()) {
        if (device.name() == LiveFormat::drumRack) return device;
        if (const XmlElement inner = AbletonReader::singleChainDevices(device)) {
            // The search goes depth first, and a nested list without a Drum Rack does not end it:
            // the outer rack is then judged by its own name below, like other devices.
            if (const XmlElement rack = firstDrumRack(inner)) return rack;
        }
        if (!LiveFormat::isNativeMidiFX(device.name())) return {};
    }
    return {};
}

}  // namespace

XmlElement drumDevice(XmlElement track) { return firstDrumRack(track.child("DeviceChain/DeviceChain/Devices")); }

// Works front to back, as each dissolved rack can change the note that the next one is tested
// against. Racks that are off, muted, multi-chain or deaf to the current note stay in the list
// whole, and the note passes them unchanged.
Unwrapped unwrap(const std::vector<XmlElement>& devices, int play, const Warn& warn, const std::string& where) {
    Unwrapped result{{}, play};
    for (const XmlElement device : devices) {
        const std::vector<XmlElement> branches = device.all(fmt::format("Branches/{}", LiveFormat::drumBranch));
        const bool single = device.name() == LiveFormat::drumRack && branches.size() == 1 && isOn(device);
        const XmlElement branch = single ? branches.front() : XmlElement();
        const int receiving = wholeAt(branch, "BranchInfo/ReceivingNote", 0);
        const XmlElement mixer = branch.child("MixerDevice");
        // ReceivingNote is stored as 128 minus the note, and 0 means all notes. With `play` at 36,
        // a chain storing 92 matches, since 128 - 92 = 36, while one storing 91 answers to 37 and
        // keeps its rack.
        if (!single || param(mixer, "Speaker", 1) < 0.5 || (receiving != 0 && 128 - receiving != result.play)) {
            result.devices.push_back(device);
            continue;
        }
        // A chain that receives all notes passes the note on as it is; one with its own note
        // replaces it by SendingNote, or 60 when that is absent.
        const int inner = receiving != 0 ? wholeAt(branch, "BranchInfo/SendingNote", 60) : result.play;
        Unwrapped dissolved = unwrap(chainDevices(branch), inner, warn, where);
        append(result.devices, dissolved.devices);
        result.play = dissolved.play;
        // Only the chain's devices move up, so its mixer is lost; the tolerance keeps rounding in
        // a neutral volume of 1 or pan of 0 from raising a warning.
        if (std::abs(param(mixer, "Volume", 1) - 1) > 0.0001 || std::abs(param(mixer, "Panorama", 0)) > 0.0001)
            warn(fmt::format("the one-chain Drum Rack in '{}': its chain volume / pan is not carried over", where));
    }
    return result;
}

void feedSubgroups(Track& group) {
    for (const TrackPtr& child : group.children) {
        if (child->drumPad || child->children.empty() || child->kind != TrackKind::group) continue;
        const std::set<int> keys = DrumPads::padKeys(*child);
        // Clips and slots are emptied first, so a second call replaces the copies rather than
        // doubling them.
        child->midiClips.clear();
        for (const MidiClipPtr& clip : group.midiClips) {
            if (MidiClipPtr copy = DrumPads::keepKeys(*clip, keys)) child->midiClips.push_back(std::move(copy));
        }
        child->slots.clear();
        for (const auto& [scene, slot] : group.slots) {
            if (!slot.midi()) continue;
            if (MidiClipPtr copy = DrumPads::keepKeys(*slot.midi(), keys))
                child->slots.insert_or_assign(scene, Clip(copy));
        }
        // Comes after this child has its clips, because they are the source for the groups nested
        // in it.
        feedSubgroups(*child);
    }
}

}  // namespace DrumRack

namespace {

// A pad chain as a track of its own, with the chain's mixer.
TrackPtr padTrack(XmlElement branch, const std::string& name) {
    auto pad = std::make_shared<Track>(name, TrackKind::instrument);
    const XmlElement mixer = branch.child("MixerDevice");
    pad->channel->volume = std::max(DrumRack::param(mixer, "Volume", 1), 0.0);
    pad->channel->pan = std::clamp(DrumRack::param(mixer, "Panorama", 0), -1.0, 1.0);
    // Speaker is the chain's audible switch, so its low state is the mute.
    pad->channel->mute = DrumRack::param(mixer, "Speaker", 1) < 0.5;
    pad->channel->solo = branch.value("IsSoloed") == "true";
    return pad;
}

// A multi-chain Drum Rack that is switched on.
bool isPlayingRack(XmlElement device) {
    // One-chain racks are left out: those that unwrap kept are read as ordinary devices of the
    // pad.
    return device.name() == LiveFormat::drumRack &&
           device.all(fmt::format("Branches/{}", LiveFormat::drumBranch)).size() > 1 &&
           DrumRack::param(device, "On", 1) > 0.5;
}

}  // namespace

std::vector<TrackPtr> DeviceReader::drumChains(XmlElement rack, const std::string& where) {
    std::vector<TrackPtr> pads;
    int number = 0;
    for (const XmlElement branch : rack.all(fmt::format("Branches/{}", LiveFormat::drumBranch))) {
        // Counts named chains too, so an unnamed third chain is "Pad 3" whatever the others are
        // called.
        ++number;
        std::string name(branch.value("Name/UserName").value_or(""));
        if (name.empty()) name = branch.value("Name/EffectiveName").value_or("");
        if (name.empty()) name = fmt::format("Pad {}", number);
        const std::string here = where + " / " + name;
        const int receiving = DrumRack::wholeAt(branch, "BranchInfo/ReceivingNote", 0);
        const int sending = DrumRack::wholeAt(branch, "BranchInfo/SendingNote", 60);
        const int choke = DrumRack::wholeAt(branch, "BranchInfo/ChokeGroup", 0);

        const TrackPtr pad = padTrack(branch, name);
        const Warn plainWarn([this](const std::string& text) { warn(text); });
        DrumRack::Unwrapped chain = DrumRack::unwrap(DrumRack::chainDevices(branch), sending, plainWarn, here);
        bool first = true;
        if (receiving >= 1 && receiving <= 128) {
            // Stored values 1 to 128 give notes 127 to 0: 92 becomes 36. `play` is the note that
            // reaches the devices after unwrapping, which may differ from the chain's SendingNote.
            pad->drumPad = DrumPad{.note = 128 - receiving, .play = std::clamp(chain.play, 0, 127), .choke = choke};
        } else if (receiving == 0 && !chain.devices.empty() && isPlayingRack(chain.devices.front())) {
            pad->kind = TrackKind::group;
            pad->stack = StackKind::summing;
            pad->children = drumChains(chain.devices.front(), here);
            // The rack now lives on as the group's children; left in the list, it would be read a
            // second time as a device. What remains follows an instrument, so none of it is first.
            chain.devices.erase(chain.devices.begin());
            first = false;
        } else {
            // The track is still added with its devices, but has no drumPad, so it answers to no
            // note.
            warn(fmt::format("Drum Rack chain '{}' on '{}' has no pad (receives all notes): no notes reach it", name,
                             where));
        }
        // Takes `where` rather than `here`, as padDevices appends the pad's name itself.
        padDevices(*pad, chain.devices, first, where);
        pads.push_back(pad);
    }
    size_t returns = 0;
    for (const XmlElement list : rack.all("ReturnBranches")) returns += list.kids().size();
    if (returns > 0) warn(fmt::format("Drum Rack on '{}': {} return chains left out", where, returns));
    return pads;
}

void DeviceReader::padDevices(Track& pad, const std::vector<XmlElement>& devices, bool first,
                              const std::string& where) {
    const std::string here = where + " / " + pad.name;
    const Warn simplerWarn([this, name = pad.name, where](const std::string& text) {
        warn(fmt::format("'{}' in the Drum Rack on '{}': {}", name, where, text));
    });
    for (const FlatDevice& flat : flatDevices(devices, here, true)) {
        PluginPtr plugin;
        if (flat.element.name() == LiveFormat::simpler) {
            const std::string userName(flat.element.value("UserName").value_or(""));
            plugin = std::make_shared<Plugin>(userName.empty() ? std::string(BuiltIn::row(BuiltIn::Live::simpler).name)
                                                               : userName);
            plugin->role = PluginRole::instrument;
            plugin->pluginID = std::string(StockFX::livePrefix) + std::string(LiveFormat::simpler);
            plugin->enabled = DrumRack::param(flat.element, "On", 1) > 0.5;
            plugin->sourceApp = "Ableton Live";
            plugin->vendor = "Ableton";
            // Taken before the sampler is read, so that the notes which simplerWarn adds lie
            // beyond this count when keepLiveDevice gets it.
            const size_t notesBefore = warnings_.size();
            plugin->sampler = simplerSampler(flat.element, samples_.partResolver(), simplerWarn);
            // Without a sampler the plug-in still joins the pad, but the Live device is not kept
            // with it.
            if (plugin->sampler) keepLiveDevice(*plugin, flat.element, std::string(LiveFormat::simpler), notesBefore);
        } else {
            plugin = device(flat.element, LiveFormat::midiTrack, first, here);
        }
        // A surrounding rack that is off can only switch the device off; one that is on leaves the
        // device's own switch as read.
        if (!flat.on) plugin->enabled = false;
        pad.channel->plugins.push_back(std::move(plugin));
        first = false;
    }
}

}  // namespace trell::AbletonReader

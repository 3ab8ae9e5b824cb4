/*
 * Builds a Drum Rack from a drum machine, with one branch for each child of the group. `drumRack`
 * copies Live's rack into a scratch document, has `drumBranch` fill it, and copies the result into
 * place; side-chains recorded on the way are then pointed at the copy. The two methods call each
 * other for nested machines, so an inner rack is placed in its branch before the outer one is
 * finished.
 */
#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>

#include "base/ConversionError.h"
#include "formats/live/format/Routes.h"
#include "formats/live/write/DeviceWriter.h"
#include "formats/live/write/LiveResources.h"
#include "formats/live/write/TrackWriter.h"

namespace trell::AbletonWriter {

XmlElement DeviceWriter::drumRack(XmlElement parent, XmlElement before, const Track& group, SetShared& set) {
    const LivePresets::DrumRack* prototype = presets_.drumRack();
    if (!prototype) throw ConversionError("no Drum Rack template");
    const XmlElement rack = scratch_.root().appendCopy(prototype->rack);
    rack.setAttr("Id", "0");
    const XmlElement branches = rack.child("Branches");
    if (!branches) throw ConversionError("Drum Rack template layout");
    // The side-chains of the pads' devices, which are routed where the rack is placed.
    const size_t firstSideChain = sideChains_.size();
    std::optional<int> lowest;
    for (size_t i = 0; i < group.children.size(); ++i) {
        const Track& child = *group.children[i];
        drumBranch(branches, static_cast<int>(i), group, child, set);
        if (child.drumPad) lowest = std::min(lowest.value_or(child.drumPad->note), child.drumPad->note);
    }
    // The position falls by one for every four notes: a lowest pad of 36 gives 28 - 9 = 19, which
    // is also the value without pads. Note 3 gives 28 and note 115 gives 0, as does anything
    // higher.
    const int scroll = !lowest ? 19 : *lowest < 4 ? 28 : *lowest <= 115 ? 28 - *lowest / 4 : 0;
    if (const XmlElement position = rack.child("PadScrollPosition")) position.setAttr("Value", std::to_string(scroll));
    set.ids.renew(rack);
    const XmlElement placed = parent.insertCopyBefore(rack, before);
    // Has to come before the scratch rack is removed, since its elements are what the recorded
    // side-chains are matched against.
    movedSideChains(rack, placed, firstSideChain);
    rack.remove();
    return placed;
}

// The side-chains of the devices of a rack built apart, from `first` on, are those of its copy.
void DeviceWriter::movedSideChains(XmlElement built, XmlElement copy, size_t first) {
    // Both trees have the same shape, so their elements are paired by position. A side-chain in a
    // nested rack is moved once at each level, because the inner copy is itself part of an outer
    // rack still being built.
    if (first >= sideChains_.size()) return;
    const std::vector<XmlElement> from = built.iterAll(), to = copy.iterAll();
    std::unordered_map<XmlElement, XmlElement, XmlElement::Hash> copies;
    for (size_t i = 0; i < from.size() && i < to.size(); ++i) copies.emplace(from[i], to[i]);
    for (size_t i = first; i < sideChains_.size(); ++i) {
        XmlElement& routing = sideChains_[i].first;
        if (const auto found = copies.find(routing); found != copies.end()) routing = found->second;
    }
}

void DeviceWriter::drumBranch(XmlElement branches, int id, const Track& group, const Track& child, SetShared& set) {
    const XmlElement branch = branches.appendCopy(presets_.drumRack()->branch);
    branch.setAttr("Id", std::to_string(id));
    sv(branch, "Name/EffectiveName", child.name);
    sv(branch, "Name/UserName", child.name);
    sv(branch, "Name/MemorizedFirstClipName", "");
    const XmlElement source = branch.child("SourceContext");
    const XmlElement list = branch.child("DeviceChain/MidiToAudioDeviceChain/Devices");
    const XmlElement mixer = branch.child("MixerDevice");
    if (!source || !list || !mixer) throw ConversionError("Drum Rack template layout");
    // The template branch brings its own source and devices, which must not end up in the new pad.
    source.removeChildren();
    source.append("Value");  // empty, as Live's own branches hold it
    list.removeChildren();
    const std::string where = group.name + " / " + child.name;
    const Channel& channel = *child.channel;
    sv(mixer, "Volume/Manual", faderVolume(channel.volume, where, set.song));
    sv(mixer, "Panorama/Manual", std::clamp(channel.pan, -1.0, 1.0));
    sv(mixer, "Speaker/Manual", !channel.mute);
    sv(branch, "IsSoloed", channel.solo);
    // The chain plays into the rack, whatever the rack it was copied from routed it to.
    if (const XmlElement routing = mixer.child("RoutingHelper/Routable")) {
        TrackRouting::writeRoute(routing, LiveFormat::chainIntoRackRoute());
        if (mixer.child("RoutingHelper/TargetEnum")) sv(mixer, "RoutingHelper/TargetEnum", 0);
    }
    if (child.drumPad) {
        const DrumPad& pad = *child.drumPad;
        // The received note is stored counting down from 128: note 36 gives 92. The clamp keeps
        // the result within 1 to 128, clear of the 0 that stands for every note.
        sv(branch, "BranchInfo/ReceivingNote", 128 - std::clamp(pad.note, 0, 127));
        sv(branch, "BranchInfo/SendingNote", std::clamp(pad.play, 0, 127));
        sv(branch, "BranchInfo/ChokeGroup", std::clamp(pad.choke, 0, 16));
    } else {
        // A nested drum machine takes every note, and hands each to its own pads.
        sv(branch, "BranchInfo/ReceivingNote", 0);
        sv(branch, "BranchInfo/SendingNote", 60);
        sv(branch, "BranchInfo/ChokeGroup", 0);
    }
    set.ids.renew(branch);
    // The nested rack goes in first; `devices` appends, so the child's own effects come after it.
    if (!child.drumPad) drumRack(list, {}, child, set);
    devices(list, channel, true, where, set);
}

}  // namespace trell::AbletonWriter

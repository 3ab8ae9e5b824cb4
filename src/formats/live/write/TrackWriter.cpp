/*
 * Builds the set's track elements from the song's tracks by copying a prepared layout for each
 * kind and filling in the copy. `write` walks the top-level tracks, with `emit` choosing between a
 * drum machine, a leaf and a group and recursing into a group's children, and then adds the return
 * tracks. Groups, returns and the tracks they hold pass through `newTrack`, which sets name,
 * colour, mixer and ids, records the channel with the routing, and lastly writes devices and
 * lanes. `route` comes after `write`, because routes need the ids of tracks that may be written
 * later than the ones naming them.
 */
#include "formats/live/write/TrackWriter.h"

#include <fmt/format.h>

#include <cmath>

#include "base/Collections.h"
#include "base/ConversionError.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "formats/live/format/Routes.h"
#include "model/Colours.h"

namespace trell::AbletonWriter {
namespace {

// Live's group track is an audio track without a sequencer, with a slot for each scene.
void makeGroup(XmlElement track, int nScenes) {
    const XmlElement chain = track.child("DeviceChain");
    const XmlElement sequencer = chain.child("MainSequencer");
    const XmlElement inner = chain.child("DeviceChain");
    const XmlElement freeze = chain.child("FreezeSequencer");
    const XmlElement linked = track.child("LinkedTrackGroupId");
    // The parts are checked together before the first change, since each is removed, moved or used
    // as an anchor below.
    if (!chain || !sequencer || !inner || !freeze || !linked) throw ConversionError("Live template AudioTrack layout");
    sequencer.remove();
    // This moves the inner device chain to just before the freeze sequencer, by copy and removal.
    // The `inner` handle refers to the removed original afterwards, so the chain has to be looked
    // up again from the track.
    chain.insertCopyBefore(inner, freeze);
    inner.remove();
    for (const char* name : {"SavedPlayingSlot", "SavedPlayingOffset", "PostProcessFreezeClips", "IsTuned"}) {
        if (const XmlElement found = track.child(name)) found.remove();
    }
    // There is no "insert after": the slots go before the element that follows the link.
    XmlElement after;
    const auto kids = track.kids();
    for (size_t i = 0; i + 1 < kids.size(); ++i) {
        if (kids[i] == track.child("LinkedTrackGroupId")) after = kids[i + 1];
    }
    // The slots are put together in a document of their own and copied into the track in one step.
    // Three scenes give slots with the ids 0, 1 and 2.
    XmlDocument built("Slots");
    for (int i = 0; i < nScenes; ++i) {
        const XmlElement slot = add(built.root(), "GroupTrackSlot", std::nullopt, {{"Id", std::to_string(i)}});
        add(slot, "LomId", 0);
    }
    track.insertCopyBefore(built.root(), after);
}

// The list's first child and `count` - 1 copies of it, with the ids 0, 1, 2, ...; an empty list stays empty, and a
// count of 0 empties it.
void keepCopies(XmlElement list, int count) {
    const XmlElement first = list.firstKid();
    if (!first) return;
    while (const XmlElement extra = first.nextKid()) extra.remove();
    if (count <= 0) {
        first.remove();
        return;
    }
    // With a count of 3, the first child is copied twice, the copies get the ids 1 and 2, and the
    // first gets 0. The copies carry whatever the first child holds, so it must be in its starting
    // state here.
    for (int i = 1; i < count; ++i) list.appendCopy(first).setAttr("Id", std::to_string(i));
    first.setAttr("Id", "0");
}

// Every clip-slot list holds one copy of its first slot for each scene (a set has one scene at least).
void sizeClipSlots(XmlElement track, int nScenes) {
    // The lists are gathered first and resized afterwards, so that the tree does not change while
    // `walk` is going through it.
    std::vector<XmlElement> slotLists;
    walk(track, [&](XmlElement element) {
        if (element.name() == "ClipSlotList") slotLists.push_back(element);
    });
    for (const XmlElement& list : slotLists) keepCopies(list, nScenes);
}

}  // namespace

// Only a gain above the top is reported; one below faderFloor is raised to it without a warning.
double faderVolume(double gain, const std::string& where, Project& song) {
    const double bottomDB = dbFromGain(faderFloor);
    if (gain > volumeTop)
        song.warnings.push_back(fmt::format("{}: volume {:+.1f} dB clamped to Live's {:+.0f} dB", where,
                                            dbFromGain(gain, bottomDB), dbFromGain(volumeTop, bottomDB)));
    return std::clamp(gain, faderFloor, volumeTop);
}

// Audio clips, the channel's content and the delay are not taken over here. Callers add what they
// need: emitDrumMachine sets a channel and copies the delay, and emit hands over the audio clips.
TrackPtr trackPlaying(const Track& from, std::string name, TrackKind kind) {
    auto track = std::make_shared<Track>(std::move(name), kind);
    track->midiClips = from.midiClips;
    track->slots = from.slots;
    track->color = from.color;
    track->midiFrom = from.midiFrom;
    track->midiFromBeforeEffects = from.midiFromBeforeEffects;
    track->monitoring = from.monitoring;
    track->armed = from.armed;
    track->audioIn = from.audioIn;
    track->midiIn = from.midiIn;
    track->slotsWithoutStop = from.slotsWithoutStop;
    return track;
}

// The plug-ins kept are the same objects as in `from`, in the same order. The automation is taken
// whole, including lanes whose plug-in `keep` turned down. The new channel has a serial of its
// own, so routes recorded for one do not apply to the other.
ChannelPtr channelLike(const Channel& from, const std::function<bool(const PluginPtr&)>& keep) {
    auto channel = std::make_shared<Channel>();
    mixLike(*channel, from);
    channel->automation = from.automation;
    for (const PluginPtr& plugin : from.plugins) {
        if (keep(plugin)) channel->plugins.push_back(plugin);
    }
    return channel;
}

std::vector<AutomationPtr> midiLanes(const ChannelPtr& channel) {
    std::vector<AutomationPtr> found;
    if (!channel) return found;
    for (const AutomationPtr& lane : channel->automation) {
        // Lanes without points are passed over, so they do not count as lost where a track cannot
        // take MIDI lanes.
        if (isMIDI(lane->target.kind) && !lane->points.empty()) found.push_back(lane);
    }
    return found;
}

// Volume, pan, switches and one send for each return track. Without a channel the prototype's values stay.
void TrackWriter::writeMixer(XmlElement track, const std::string& name, const ChannelPtr& channel, const Inputs& in) {
    const XmlElement mixer = track.child("DeviceChain/Mixer");
    const XmlElement sends = mixer.child("Sends");
    if (!mixer || !sends) throw ConversionError("Live template track has no mixer");
    // The sends are copies of the template's first one, so without it there is nothing to make a
    // send for a return track from.
    if (!in.plan.returns.empty() && !sends.firstKid()) throw ConversionError("Live template track has no send");
    // Gains by the index of the return track in the plan. A send whose target is gone or is not a
    // planned return is dropped, and of two sends to one return the later one counts.
    std::map<int, double> gains;
    if (channel) {
        for (const Send& send : channel->sends) {
            const TrackPtr target = send.target.lock();
            if (!target) continue;
            if (const auto found = in.plan.returnIndex.find(target->serial()); found != in.plan.returnIndex.end())
                gains[found->second] = send.gain;
        }
    }
    int i = 0;
    for (XmlElement holder = sends.firstKid(); holder; holder = holder.nextKid(), ++i) {
        // The holders stand in the order of the plan's returns. With two returns and a channel
        // that sends 0.5 to the second, holder 0 finds no gain and gets faderFloor, and holder 1
        // gets 0.5. A gain that is not finite is treated as 0, and the top for a send is 1.0
        // rather than the volume's.
        const double gain = gains.contains(i) ? gains[i] : 0;
        sv(holder, "Send/Manual", std::clamp(std::isfinite(gain) ? gain : 0, faderFloor, 1.0));
    }
    if (channel) {
        sv(mixer, "Volume/Manual", faderVolume(channel->volume, name, in.shared.song));
        sv(mixer, "Pan/Manual", std::clamp(channel->pan, -1.0, 1.0));
        // Speaker is the opposite of mute: it is on when the track is heard.
        sv(mixer, "Speaker/Manual", !channel->mute);
        sv(mixer, "SoloSink", channel->solo);
    }
}

void writeDelay(XmlElement element, const Track& track, const Project& song) {
    const XmlElement delay = element.child("TrackDelay");
    // Without a delay element or a finite delay, the template's setting is left as it is.
    if (!delay || !std::isfinite(track.delay)) return;
    // Samples stay samples where they still give the delay that the track plays.
    const auto samples = track.delaySamples;
    // A delay of 441 samples at 44100 Hz is 10 ms. If the track's delay is 10, the value 441 is
    // written as sample-based; if the song's rate is 48000, the two disagree and 10 is written as
    // milliseconds.
    const bool inSamples = samples && std::abs(*samples * 1000 / song.sampleRate - track.delay) <= 1e-9;
    sv(delay, "Value", inSamples ? *samples : track.delay);
    sv(delay, "IsValueSampleBased", inSamples);
}

// The two go together, since writeDelay uses the samples only when they agree with the delay.
void copyDelay(const Track& from, Track& to) {
    to.delay = from.delay;
    to.delaySamples = from.delaySamples;
}

// Made on the first request for a kind and then reused. The scene count and the returns are built
// into it, so one writer serves one plan. The returned reference stays valid as further kinds are
// added, because the map does not move its entries.
const TrackWriter::Layout& TrackWriter::layout(std::string_view kind, const Inputs& in) {
    if (const auto found = layouts_.find(kind); found != layouts_.end()) return found->second;
    const bool group = kind == "GroupTrack";
    // The template's AudioTrack is the starting point for a group; makeGroup reshapes the copy.
    const XmlElement track = in.set.originals().appendCopy(in.set.trackLayout(group ? "AudioTrack" : kind));
    if (group) {
        track.setName("GroupTrack");
        // A group shows no clip tools of an audio track.
        if (track.attr("SelectedToolPanel")) track.setAttr("SelectedToolPanel", "7");
        makeGroup(track, in.plan.scenes);
    }
    if (const XmlElement list = track.child("DeviceChain/DeviceChain/Devices")) list.removeChildren();
    sizeClipSlots(track, in.plan.scenes);
    // A group and a return track freeze no clips.
    const bool returnTrack = kind == "ReturnTrack";
    // This has to follow sizeClipSlots, which fills the freeze sequencer's slot list along with
    // the others.
    if (group || returnTrack) track.child("DeviceChain/FreezeSequencer/ClipSlotList").removeChildren();
    // A send for each return track, where the mixer has them: a track's mixer says what it lacks.
    const XmlElement sends = track.child("DeviceChain/Mixer/Sends");
    if (sends && (in.plan.returns.empty() || sends.firstKid()))
        keepCopies(sends, static_cast<int>(std::ssize(in.plan.returns)));
    // A return track's sends to the returns are there to be switched on by the user, none of them on at first.
    if (returnTrack && sends) {
        for (XmlElement holder = sends.firstKid(); holder; holder = holder.nextKid()) {
            if (holder.child("EnabledByUser")) sv(holder, "EnabledByUser", false);
        }
    }
    // The id layout is taken last, when the element has the shape that newTrack will copy.
    return layouts_.emplace(std::string(kind), Layout{track, IdLayout(track)}).first->second;
}

// A groupID below 0 means that the track lies in no group. The caller supplies the id, which a
// group's children need as their own groupID. A null channel keeps the layout's mixer values
// except for the sends, and leaves the track unknown to the routing.
XmlElement TrackWriter::newTrack(std::string_view kind, const std::string& name, const ChannelPtr& channel, int groupID,
                                 int id, const Color& color, const Inputs& in) {
    // Made where it stays: the set's last track until it is done.
    const Layout& layout = this->layout(kind, in);
    const XmlElement track = in.set.tracks().appendCopy(layout.element);
    track.setAttr("Id", std::to_string(id));
    sv(track, "Name/EffectiveName", name);
    sv(track, "Name/UserName", name);
    // A colour for which there is no Live index leaves the template's colour in place.
    if (const auto index = Colours::liveIndex(color)) sv(track, "Color", *index);
    sv(track, "TrackGroupId", groupID);
    // The default output goes to the group or to the main track. It stays for a track whose output
    // is never routed further, including one that routeOutputs has to give up on.
    if (kind != "ReturnTrack") {
        if (const XmlElement routing = track.child("DeviceChain/AudioOutputRouting"))
            TrackRouting::writeRoute(routing, LiveFormat::mainOutputRoute(groupID >= 0));
    }

    writeMixer(track, name, channel, in);
    // The ids are renewed while the track still has the structure of its layout, which
    // `layout.ids` describes; writeChannel adds devices and lanes only after this.
    in.shared.ids.renew(track, layout.ids);

    const XmlElement placed = track;
    if (channel) {
        routing_.written(channel->serial(), {id, name, std::string(kind)});
        const XmlElement output = placed.child("DeviceChain/AudioOutputRouting");
        // Playing through the sends only takes precedence over an output track, and needs no id,
        // so it is written directly. An output to a track is queued until the ids are known.
        if (channel->sendsOnly && output) {
            TrackRouting::writeRoute(output, LiveFormat::sendsOnlyRoute());
        } else if (channel->output.lock() && output) {
            routing_.output(output, channel->output);
        }
    }

    if (channel)
        writeChannel(placed, *channel, kind == "MidiTrack", name, in.plan.returnIndex, in.devices, in.lanes, in.shared);
    ++counts_["tracks"];
    return placed;
}

void writeChannel(XmlElement track, const Channel& channel, bool midi, const std::string& where,
                  const ReturnIndex& returns, DeviceWriter& devices, ChannelLanes& lanes, SetShared& shared) {
    DeviceMap deviceMap;
    // The devices come first because the lanes find their parameters through the map this returns.
    // A track without a device list still gets its mixer lanes, with an empty map.
    if (const XmlElement list = track.child("DeviceChain/DeviceChain/Devices"))
        deviceMap = devices.devices(list, channel, midi, where, shared);
    if (!channel.automation.empty())
        lanes.write(track, track.child("DeviceChain/Mixer"), channel, returns, deviceMap, shared);
}

// A drum machine: one MIDI track whose instrument is a Drum Rack of the group's pads, with the group's own
// effects and mixer.
void TrackWriter::emitDrumMachine(const TrackPtr& track, int groupID, const Inputs& in) {
    const Channel& from = *track->channel;
    // The pads' Drum Rack is to be the instrument, so plug-ins that count as one by role, sampler
    // or ID prefix are left out. Comparing the two plug-in counts below tells whether there was
    // such a plug-in to warn about.
    const ChannelPtr channel = channelLike(from, [](const PluginPtr& plugin) {
        return plugin->role != PluginRole::instrument && !plugin->sampler && !plugin->pluginID.starts_with("aumu:");
    });
    if (channel->plugins.size() != from.plugins.size())
        in.shared.song.warnings.push_back(fmt::format(
            "drum machine '{}': the group's own instrument left out (its Drum Rack is the track's instrument)",
            track->name));
    const TrackPtr carrier = trackPlaying(*track, track->name, TrackKind::instrument);
    copyDelay(*track, *carrier);
    carrier->channel = channel;
    const XmlElement written = leaf(carrier, groupID, true, std::nullopt, in).element;
    // The track is recorded under the new channel's serial, while other tracks refer to the
    // group's own channel. The record is repeated under that serial so that their routes arrive
    // here.
    if (const auto* route = routing_.find(channel->serial())) routing_.written(from.serial(), *route);
    const XmlElement list = written.child("DeviceChain/DeviceChain/Devices");
    if (!list) throw ConversionError("Live track layout");
    // The rack plays after the MIDI effects, which come first in a Live chain.
    XmlElement before;
    for (const XmlElement& device : list.kids()) {
        if (!device.name().starts_with("Midi")) {
            before = device;
            break;
        }
    }
    in.devices.drumRack(list, before, *track, in.shared);
    int position = 0;
    // The rack now stands among the existing devices, so the ids are numbered anew in list order
    // from 0.
    for (const XmlElement& device : list.kids()) device.setAttr("Id", std::to_string(position++));
    ++counts_["drum_racks"];
}

void TrackWriter::emit(const TrackPtr& track, int groupID, const Inputs& in) {
    const bool ownClips = !track->midiClips.empty() || !track->audioClips.empty() || !track->slots.empty();
    // Tested before the group case, because a drum machine has children too: they become pads of
    // its rack and are not written as tracks.
    if (in.plan.racks.contains(track->serial())) return emitDrumMachine(track, groupID, in);
    // A track with children is written as a group whatever its kind, and one of the group kind is
    // a group even when empty.
    if (track->children.empty() && track->kind != TrackKind::group) {
        leafRouted(track, groupID, in);
        return;
    }
    // The id is drawn and the group written before its children, which name it as their group and
    // follow it in the set.
    const int id = in.shared.ids.newTrack();
    const XmlElement group = newTrack("GroupTrack", track->name, track->channel, groupID, id, track->color, in);
    writeDelay(group, *track, in.shared.song);
    audioInput(group, *track);
    if (ownClips) {
        bool midi = track->kind == TrackKind::instrument || track->kind == TrackKind::midi || !track->midiClips.empty();
        // One MIDI slot is enough to make the track a MIDI one, even when the group's kind is
        // audio and it has no MIDI clips.
        for (const auto& [scene, clip] : track->slots) midi = midi || clip.midi();
        const TrackPtr carrier = trackPlaying(*track, track->name, midi ? TrackKind::instrument : TrackKind::audio);
        carrier->audioClips = track->audioClips;
        in.shared.song.warnings.push_back(
            fmt::format("'{}': clips moved onto a track inside its Live group", track->name));
        // The group's MIDI lanes go along with its clips. A group without clips has no such track,
        // and its lanes are added to the losses below.
        const WrittenLeaf clips = leaf(carrier, id, false, midiLanes(track->channel), in);
        // The group's MIDI plays on that track, which holds no effects.
        if (clips.element.name() == "MidiTrack")
            routing_.midiPlaysOn(track->channel->serial(), TrackRouting::trackMidi(clips.id, track->name, true),
                                 TrackRouting::trackMidi(clips.id, track->name, false));
    } else {
        in.shared.losses.trackMidiLanes += static_cast<int>(midiLanes(track->channel).size());
        // A Live group takes no MIDI in.
        if (track->midiFrom.lock()) routing_.midiInputLost();
    }
    for (const TrackPtr& child : track->children) {
        // Returns inside a group are skipped, since returnTracks writes them from the plan outside
        // any group.
        if (child->kind != TrackKind::returnTrack) emit(child, id, in);
    }
}

// Return tracks hold no clips.
void TrackWriter::returnTracks(const Inputs& in) {
    // The plan's order is kept, as it is also the order of the sends in each mixer.
    for (const TrackPtr& track : in.plan.returns) {
        const XmlElement written =
            newTrack("ReturnTrack", track->name, track->channel, -1, in.shared.ids.newTrack(), track->color, in);
        writeDelay(written, *track, in.shared.song);
        audioInput(written, *track);
        in.shared.losses.trackMidiLanes += static_cast<int>(midiLanes(track->channel).size());
        if (!track->midiClips.empty() || !track->audioClips.empty() || !track->slots.empty())
            in.shared.song.warnings.push_back(
                fmt::format("return track '{}': clips dropped (Live return tracks hold no clips)", track->name));
    }
}

void TrackWriter::audioInput(XmlElement element, const Track& track) {
    const XmlElement routing = element.child("DeviceChain/AudioInputRouting");
    if (routing && track.audioIn) routing_.audioInput(routing, *track.audioIn, false);
}

// Top-level returns are skipped in the loop and written after the other tracks.
void TrackWriter::write(const Inputs& in) {
    for (const TrackPtr& track : in.shared.song.tracks) {
        if (track->kind != TrackKind::returnTrack) emit(track, -1, in);
    }
    returnTracks(in);
}

void TrackWriter::route(DeviceWriter& devices, Project& song) {
    // The side-chains must be handed over before the routing runs, as those keyed by a track are
    // queued and resolved in the call below. Those with another source are written right here.
    for (const auto& [routing, source] : devices.takeSideChains()) routing_.audioInput(routing, source, true);
    routing_.route(song);
}

}  // namespace trell::AbletonWriter

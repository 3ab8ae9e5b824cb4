// Putting back what this system's writer changed to fit the format, from its round-trip records. An entry that no
// longer matches the document (another application edited the file) is skipped.
#include "formats/dawproject/read/Restore.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "base/Limits.h"
#include "base/NumberText.h"
#include "base/Text.h"
#include "devices/plugins/ExternalInst.h"
#include "devices/stock/DAWprojectDevices.h"
#include "devices/stock/Schema.h"
#include "formats/dawproject/format/Records.h"

namespace trell::DAWprojectReader {

using namespace DAWproject;

namespace {

// Takes the record out of the song. Null when it is missing or no object.
std::optional<ExtValue> takeRecord(Project& song, std::string_view key) {
    const auto found = song.ext.find(std::string(key));
    if (found == song.ext.end()) return std::nullopt;
    ExtValue record = std::move(found->second);
    // Taken out before its shape is checked, so that a malformed record does not stay among the
    // song's extensions either. The value has to be moved out first, as erasing ends its life.
    song.ext.erase(found);
    if (!record.isObject()) return std::nullopt;
    return record;
}

// Parts with a count of 0 are left out, and with no part left there is no warning. Two parts of 2
// and 3 give the lead, then "2 curved lanes, 3 clip controller lanes back in their clips".
void summary(Project& song, std::string_view lead, const std::vector<std::pair<int64_t, std::string_view>>& parts) {
    std::vector<std::string> texts;
    for (const auto& [count, text] : parts) {
        if (count > 0) texts.push_back(fmt::format("{}{}", count, text));
    }
    if (!texts.empty()) song.warnings.push_back(fmt::format("{}{}", lead, join(texts, ", ")));
}

// Plug-ins by the id of their device element, which is how the records name them. Those without an
// id are left out, and of two with the same id the later one stays, the master's channel being
// last. The caller may also ask for the channels in the order they were searched.
std::map<std::string, PluginPtr> pluginMap(const Project& song, std::vector<ChannelPtr>* order = nullptr) {
    std::vector<ChannelPtr> channels;
    for (const TrackPtr& track : song.allTracks()) channels.push_back(track->channel);
    channels.push_back(song.master);
    std::map<std::string, PluginPtr> map;
    for (const ChannelPtr& channel : channels) {
        for (const PluginPtr& plugin : channel->plugins) {
            if (!plugin->deviceXMLID.empty()) map[plugin->deviceXMLID] = plugin;
        }
    }
    if (order) *order = std::move(channels);
    return map;
}

// Both ends belong to the range: with 1 and 127, the value 127 passes while 0 and 128 give none.
// Callers cast or index with the result without testing it again.
std::optional<int64_t> intIn(const ExtValue& value, int64_t low, int64_t high) {
    const auto number = value.intValue();
    return number && *number >= low && *number <= high ? number : std::nullopt;
}

}  // namespace

namespace {

// Lanes kept exactly as they were before the writer flattened their curves. Gives how many came back.
int64_t restoreKeptLanes(const ExtValue& lanes, const LaneIds& laneIDs) {
    int64_t restored = 0;
    for (const auto& [laneID, entry] : lanes.members()) {
        const auto kept = laneIDs.find(laneID);
        if (kept == laneIDs.end() || !entry.isObject()) continue;
        const auto points = decPoints(entry["points"]);
        const auto fallback = decDefault(entry["default"]);
        // The count is compared with the points the element held in the document, not with those
        // of the lane, which may have fewer after folding. A record made for 40 points is passed
        // over when the element now holds 41.
        if (!points || entry["n"].intValue() != kept->second.points || !fallback) continue;
        // Written into the existing lane object, so whoever shares the pointer sees the old curve
        // again. Points and default are both decoded by now, so a lane is never changed by half.
        kept->second.lane->points = *points;
        kept->second.lane->defaultValue = *fallback;
        ++restored;
    }
    return restored;
}

// A clip lane lifted onto its track, on its way back into the clip.
struct ClipLane {
    MidiClipPtr clip;
    // The index the lane had in its clip's automation list.
    int64_t pos;
    AutomationPtr lane;
};

// The clip lanes of one lifted entry, or none when any of them no longer matches the track's clips.
std::optional<std::vector<ClipLane>> liftedClipLanes(const ExtValue& members, const std::vector<MidiClipPtr>& clips) {
    std::vector<ClipLane> found;
    for (const ExtValue& member : members.elements()) {
        // For a track without clips the upper limit is -1, so no index passes and the lookup below
        // is not reached.
        const auto index = intIn(member["index"], 0, std::ssize(clips) - 1);
        const AutomationPtr lane = decLane(member["lane"]);
        const auto pos = intIn(member["pos"], 0, INT64_MAX);
        const auto startText = member["start"].stringValue();
        // The start is kept as text because the records hold no floats.
        const auto start = startText ? parseDouble(*startText) : std::nullopt;
        // Index and start together identify the clip: if clips were moved, added or removed, the
        // start at that index no longer fits within 1e-6. One mismatch rejects the whole entry,
        // since the merged lane stands for all of its clips at once.
        if (!member.isObject() || member.members().empty() || !index || !lane || !pos || !start ||
            std::abs(clips[static_cast<size_t>(*index)]->start - *start) > 1e-6)
            return std::nullopt;
        found.push_back({clips[static_cast<size_t>(*index)], *pos, lane});
    }
    return found;
}

// Takes the merged lanes off their tracks and gives the clip lanes they stood for.
std::vector<ClipLane> takeLiftedLanes(const ExtValue& lifted, const LaneIds& laneIDs, const TrackIds& trackById) {
    // An entry must match in full before its merged lane is touched: the lane id, the track, the
    // point count, the lane's presence on that track and every clip. An entry that fails leaves
    // its merged lane playing on the track.
    std::vector<ClipLane> back;
    for (const auto& [laneID, entry] : lifted.members()) {
        const auto kept = laneIDs.find(laneID);
        if (kept == laneIDs.end() || !entry.isObject()) continue;
        const auto trackID = entry["track"].stringValue();
        const auto track = trackID ? trackById.find(*trackID) : trackById.end();
        if (track == trackById.end() || entry["n"].intValue() != kept->second.points) continue;
        std::vector<AutomationPtr>& lanes = track->second->channel->automation;
        const AutomationPtr merged = kept->second.lane;
        if (std::ranges::find(lanes, merged) == lanes.end() || !entry["clips"].isArray()) continue;
        const auto found = liftedClipLanes(entry["clips"], track->second->midiClips);
        if (!found) continue;
        // Removed only after all clip lanes were found; with both in place the same automation
        // would be there twice.
        std::erase(lanes, merged);
        std::ranges::copy(*found, std::back_inserter(back));
    }
    return back;
}

// Each clip gets its lanes back at their old places, in the order of those places.
void putBackInClips(const std::vector<ClipLane>& back) {
    // Clips are told apart by pointer and handled in the order in which they first appear.
    std::vector<MidiClipPtr> clipOrder;
    for (const ClipLane& entry : back) {
        if (std::ranges::find(clipOrder, entry.clip) == clipOrder.end()) clipOrder.push_back(entry.clip);
    }
    for (const MidiClipPtr& clip : clipOrder) {
        std::vector<ClipLane> mine;
        for (const ClipLane& entry : back) {
            if (entry.clip == clip) mine.push_back(entry);
        }
        // Lanes go in from the lowest place up, because each place counts the lanes before it.
        // With X left in the clip, A for 0 and B for 1 give A, B, X; in reverse order B would end
        // up behind X. Lanes with equal places keep the record's order.
        std::ranges::stable_sort(mine, {}, &ClipLane::pos);
        for (const ClipLane& entry : mine) {
            // A place beyond the present end, as when the clip has fewer lanes than before, means
            // the end.
            const auto at = std::min<int64_t>(entry.pos, std::ssize(clip->automation));
            clip->automation.insert(clip->automation.begin() + at, entry.lane);
        }
    }
}

}  // namespace

void restoreLaneOriginals(Project& song, const LaneIds& laneIDs, const TrackIds& trackById) {
    const auto record = takeRecord(song, RecordKey::laneOriginals);
    if (!record) return;
    const int64_t restored = restoreKeptLanes((*record)["lanes"], laneIDs);
    // Counts clip lanes, not merged ones: a merged lane that stood for three clips adds 3 to the
    // summary.
    const std::vector<ClipLane> back = takeLiftedLanes((*record)["lifted"], laneIDs, trackById);
    putBackInClips(back);
    summary(song, "automation restored from extensions/lane_originals.json: ",
            {{restored, " curved lanes"}, {std::ssize(back), " clip controller lanes back in their clips"}});
}

namespace {

// Pre-fader sends that were written post-fader at a level divided by the fader. Gives how many came back.
int64_t restorePreSends(const ExtValue& sends, const SendIds& sendIDs) {
    int64_t restored = 0;
    for (const auto& [sendID, entry] : sends.members()) {
        const auto send = sendIDs.find(sendID);
        if (send == sendIDs.end() || !entry.isObject() || entry.members().empty()) continue;
        const auto gainText = entry["gain"].stringValue();
        const auto gain = gainText ? parseDouble(*gainText) : std::nullopt;
        const auto modeText = entry["mode"].stringValue();
        const auto mode = modeText ? fromRawValue<SendMode>(*modeText) : std::nullopt;
        // Level and mode belong together, as the written level only makes sense with the written
        // mode. If either is unreadable, the send keeps both as the document has them.
        if (!gain || !mode) continue;
        // Goes through a pointer into the channel's send list, so no send may be added or removed
        // between the reading of the structure and this pass.
        send->second->gain = *gain;
        send->second->mode = *mode;
        ++restored;
    }
    return restored;
}

// Whether the return added in front of a send target is still only that: nothing was put on it since.
bool isBareHelper(const Project& song, const Track& helper) {
    // A clip, a plug-in or a child track means that the return now serves some purpose, and then
    // it stays. It must also be at the top level, the only place removeHelpers() takes it from.
    return helper.kind == TrackKind::returnTrack && helper.children.empty() && helper.midiClips.empty() &&
           helper.audioClips.empty() && helper.slots.empty() && helper.channel->plugins.empty() &&
           std::ranges::any_of(song.tracks, [&](const TrackPtr& track) { return track.get() == &helper; });
}

// Everything that reached the target through the added return reaches it directly again.
void bypass(Project& song, const TrackPtr& helper, const TrackPtr& target) {
    // Covers outputs, sends and the automation lanes of sends, on the master too. All three refer
    // to their track weakly, so one that was missed would not keep the removed return in the song
    // but would lose its destination.
    std::vector<ChannelPtr> channels;
    for (const TrackPtr& track : song.allTracks()) channels.push_back(track->channel);
    channels.push_back(song.master);
    for (const ChannelPtr& channel : channels) {
        if (channel->output.lock() == helper) channel->output = target;
        for (Send& send : channel->sends) {
            if (send.target.lock() == helper) send.target = target;
        }
        for (const AutomationPtr& lane : channel->automation) {
            // The lane names its target separately from the send, so both have to change for the
            // automation to stay with its send.
            if (lane->target.kind == AutoKind::send && lane->target.send.lock() == helper) lane->target.send = target;
        }
    }
}

// The returns added in front of send targets that are no returns. Gives how many were removed.
int64_t removeHelpers(Project& song, const ExtValue& helpers, const TrackIds& trackById) {
    int64_t removed = 0;
    for (const auto& [helperID, entry] : helpers.members()) {
        const auto helper = trackById.find(helperID);
        if (helper == trackById.end() || !entry.isObject() || entry.members().empty()) continue;
        const auto targetID = entry["target"].stringValue();
        const auto target = targetID ? trackById.find(*targetID) : trackById.end();
        // A target that is itself listed as an added return is refused, so the outcome does not
        // depend on which of the two would be removed first.
        if (target == trackById.end() || helpers.members().contains(*targetID)) continue;
        const TrackPtr h = helper->second, v = target->second;
        if (h == v || !isBareHelper(song, *h)) continue;
        // Asked again for each entry, because earlier removals change the song. The id map still
        // knows tracks that have left it, so being found there does not prove that the target is
        // present.
        const std::vector<TrackPtr> all = song.allTracks();
        if (std::ranges::find(all, v) == all.end()) continue;
        // Routes are moved before the return is erased, so nothing in the song points at a track
        // that is gone.
        bypass(song, h, v);
        std::erase(song.tracks, h);
        ++removed;
    }
    return removed;
}

}  // namespace

void restoreSendRoutes(Project& song, const SendIds& sendIDs, const TrackIds& trackById) {
    const auto record = takeRecord(song, RecordKey::sendRoutes);
    if (!record) return;
    const int64_t sends = restorePreSends((*record)["sends"], sendIDs);
    const int64_t removed = removeHelpers(song, (*record)["helpers"], trackById);
    summary(song, "sends restored from extensions/send_routes.json: ",
            {{removed, " added returns removed"}, {sends, " pre-fader sends"}});
}

namespace {

// Turns the VST3 back into the Audio Unit it was written for. A kept state that cannot be read leaves the Audio Unit
// without its settings, and the user is told.
void restoreAudioUnit(Project& song, Plugin& plugin, const ExtValue& entry, const ZipReader& zip) {
    std::optional<Bytes> state;
    std::string stateExt;
    if (const auto path = entry["state"].stringValue()) {
        try {
            state = toBytes(zip.read(*path, Limits::inflatedDocumentBytes));
            // Set together with the state and only if the read succeeded, so an extension never
            // stands without its state.
            stateExt = "." + pathExtension(Path(*path));
        } catch (const std::exception&) {
            song.warnings.push_back(
                fmt::format("plug-in '{}': restored as the Audio Unit it was written for, at its default settings (its "
                            "kept state {} is unreadable)",
                            entry["name"].stringValue().value_or(plugin.name), *path));
        }
    }
    plugin.format = PluginFormat::au;
    // Missing texts become empty, so that no vendor or preset name of the VST3 is left on the
    // Audio Unit. The plug-in's name is the exception and keeps its present value.
    plugin.pluginID = entry["au_id"].stringValue().value_or("");
    if (const auto name = entry["name"].stringValue()) plugin.name = *name;
    plugin.vendor = entry["vendor"].stringValue().value_or("");
    plugin.presetName = entry["preset_name"].stringValue().value_or("");
    // Replaces the VST3's state even when there is nothing to put in its place: that state belongs
    // to another plug-in format and means nothing to the Audio Unit.
    plugin.state = std::move(state);
    plugin.stateExt = stateExt;
}

// The Audio Unit's parameter lanes, onto the first channel that holds it. Gives how many came back.
int64_t restoreTwinLanes(const ExtValue& lanes, const PluginPtr& plugin, const std::vector<ChannelPtr>& channels) {
    // The record names the plug-in but not its channel, so the channel is found by looking for the
    // same plug-in object in each list.
    const auto owner = std::ranges::find_if(channels, [&](const ChannelPtr& channel) {
        return std::ranges::find(channel->plugins, plugin) != channel->plugins.end();
    });
    if (owner == channels.end()) return 0;
    int64_t restored = 0;
    for (const ExtValue& laneValue : lanes.elements()) {
        // A lane that cannot be read is passed over and not counted; the others still come back.
        if (AutomationPtr lane = twinLaneRead(laneValue, plugin)) {
            (*owner)->automation.push_back(std::move(lane));
            ++restored;
        }
    }
    return restored;
}

}  // namespace

void restoreTwins(Project& song, const ZipReader& zip) {
    const auto record = takeRecord(song, RecordKey::auTwins);
    if (!record) return;
    std::vector<ChannelPtr> channels;
    // Built once for all entries. The plug-ins are changed in place, so the map and the channel
    // list stay valid through the loop.
    const auto plugins = pluginMap(song, &channels);
    int64_t devices = 0, lanes = 0;
    for (const auto& [deviceID, entry] : (*record)["devices"].members()) {
        const auto found = plugins.find(deviceID);
        if (found == plugins.end() || !entry.isObject()) continue;
        const PluginPtr& plugin = found->second;
        // The device must still be the VST3 that the record was written for. If another
        // application put a different plug-in under the same id, or changed its format, the new
        // one stays.
        if (plugin->format != PluginFormat::vst3 || entry["vst3_id"].stringValue() != plugin->pluginID) continue;
        restoreAudioUnit(song, *plugin, entry, zip);
        if (entry["automation"].isArray()) lanes += restoreTwinLanes(entry["automation"], plugin, channels);
        ++devices;
    }
    if (devices > 0) {
        song.warnings.push_back(fmt::format(
            "{} VST3 plug-ins restored as the Audio Units they were written for (extensions/au_twins.json{})", devices,
            lanes > 0 ? fmt::format(", with {} parameter automation lanes", lanes) : ""));
    }
}

void restoreStock(Project& song) {
    const auto record = takeRecord(song, RecordKey::stockDevices);
    if (!record) return;
    const auto plugins = pluginMap(song);
    for (const auto& [deviceID, entry] : (*record)["devices"].members()) {
        const auto found = plugins.find(deviceID);
        if (found == plugins.end()) continue;
        const auto stock = StockFX::stockFromExt(entry);
        if (!stock) continue;
        Plugin& plugin = *found->second;
        // A device already recognised as a built-in of another kind has been replaced since, so
        // the record is not applied. One that was not recognised at all takes the record's
        // settings.
        if (plugin.stock && plugin.stock->kind != stock->kind) continue;
        plugin.stock = *stock;
        // The role follows from the kind only for native devices; a plug-in of another format
        // keeps the role it was read with. A kind in neither list is an audio effect.
        if (plugin.format == PluginFormat::native) {
            const auto among = [&](const auto& kinds) { return std::ranges::find(kinds, stock->kind) != kinds.end(); };
            plugin.role = among(StockFX::instrumentKinds) ? PluginRole::instrument
                          : among(StockFX::noteFXKinds)   ? PluginRole::noteFX
                                                          : PluginRole::audioFX;
        }
    }
}

void restoreExternal(Project& song) {
    const auto record = takeRecord(song, RecordKey::externalInstruments);
    if (!record) return;
    const auto plugins = pluginMap(song);
    for (const auto& [deviceID, entry] : (*record)["devices"].members()) {
        const auto found = plugins.find(deviceID);
        if (found == plugins.end()) continue;
        // An entry that cannot be read leaves the device and its role as they were.
        if (auto external = ExternalInst::fromExt(entry)) {
            found->second->external = std::move(*external);
            found->second->role = PluginRole::instrument;
        }
    }
}

// Each entry pairs an audio track, by its id, with the notes track it stood in for. The audio
// track leaves the song, and the notes track takes over its mute automation and gets back the
// recorded name, mute and solo.
void restoreSamplerAudio(Project& song, const TrackIds& trackById) {
    const auto record = takeRecord(song, RecordKey::samplerAudio);
    if (!record) return;
    int64_t restored = 0;
    for (const auto& [trackID, entry] : (*record)["tracks"].members()) {
        const auto audio = trackById.find(trackID);
        if (audio == trackById.end() || !entry.isObject() || entry.members().empty()) continue;
        const auto notesID = entry["notes_track"].stringValue();
        const auto notes = notesID ? trackById.find(*notesID) : trackById.end();
        if (notes == trackById.end()) continue;
        const TrackPtr a = audio->second, n = notes->second;
        // An audio track that has changed its kind or gained children is no longer the one that
        // was written, so it stays.
        if (a == n || a->kind != TrackKind::audio || !a->children.empty()) continue;
        // The audio track goes only when a sampler is there to take its place; otherwise the part
        // could fall silent.
        if (std::ranges::none_of(n->channel->plugins, [](const PluginPtr& p) { return p->sampler != nullptr; }))
            continue;
        bool taken = false;
        // The track may have been moved into or out of a group since, so it is looked for under
        // every parent first and then at the top level.
        for (const TrackPtr& parent : song.allTracks()) {
            if (std::ranges::find(parent->children, a) != parent->children.end()) {
                std::erase(parent->children, a);
                taken = true;
                break;
            }
        }
        if (!taken && std::ranges::find(song.tracks, a) != song.tracks.end()) {
            std::erase(song.tracks, a);
            taken = true;
        }
        // The id map may name a track that is no longer in the song, for instance one removed by
        // an earlier entry. The notes track is then left unchanged.
        if (!taken) continue;
        if (const auto name = entry["name"].stringValue()) n->name = *name;
        // A missing value counts as off, so a mute that the notes track has in the document does
        // not survive and leave the restored sampler silent.
        n->channel->mute = entry["mute"].boolValue().value_or(false);
        n->channel->solo = entry["solo"].boolValue().value_or(false);
        const auto isMute = [](const AutomationPtr& lane) { return lane->target.kind == AutoKind::mute; };
        // Mute automation already on the notes track wins, as two mute lanes on one channel would
        // contradict each other. The lanes are shared pointers, so they live on after the audio
        // track is gone.
        if (std::ranges::none_of(n->channel->automation, isMute)) {
            for (const AutomationPtr& lane : a->channel->automation) {
                if (isMute(lane)) n->channel->automation.push_back(lane);
            }
        }
        ++restored;
    }
    if (restored > 0) {
        song.warnings.push_back(fmt::format("{} sampler tracks: the audio tracks written for DAWs without Audio Units "
                                            "were left out, the sampler tracks "
                                            "restored (extensions/sampler_audio.json)",
                                            restored));
    }
}

void restoreDrumPads(Project& song, const TrackIds& trackById) {
    const auto record = takeRecord(song, RecordKey::drumPads);
    if (!record) return;
    // Serials of all tracks that sit inside another one. A drum pad only has meaning within its
    // parent, so a track that was moved to the top level gets no pad back.
    std::set<Serial> nested;
    for (const TrackPtr& track : song.allTracks()) {
        for (const TrackPtr& child : track->children) nested.insert(child->serial());
    }
    for (const auto& [trackID, entry] : (*record)["tracks"].members()) {
        const auto track = trackById.find(trackID);
        if (track == trackById.end() || !nested.contains(track->second->serial()) || !entry.isObject()) continue;
        const auto note = intIn(entry["note"], 1, 127);
        const auto play = intIn(entry["play"], 0, 127);
        const auto choke = intIn(entry["choke"], 0, 255);
        const auto index = intIn(entry["logic_index"], 0, 255);
        // All four numbers must be present and in range, or the track gets no pad at all: a note
        // of 0 or 128 is enough to pass over the entry. The limits also make the casts to int
        // below lossless.
        if (!note || !play || !choke || !index) continue;
        track->second->drumPad = DrumPad{static_cast<int>(*note), static_cast<int>(*play), static_cast<int>(*choke),
                                         static_cast<int>(*index)};
    }
}

}  // namespace trell::DAWprojectReader

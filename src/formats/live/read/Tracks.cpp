// The tracks of a set: kinds, names, channels, clips, sends and group nesting.
#include "formats/live/read/Tracks.h"

#include <fmt/core.h>

#include <cmath>

#include "base/Collections.h"
#include "base/Limits.h"
#include "devices/stock/LiveCatalogue.h"
#include "formats/live/format/Elements.h"
#include "formats/live/format/Routes.h"
#include "formats/live/format/Values.h"
#include "formats/live/read/DrumRack.h"
#include "formats/live/read/Values.h"
#include "platform/Random.h"

namespace trell::AbletonReader {
namespace {

// The name the user gave comes before the effective one, and an empty name is passed over. With
// neither, the element's own name is used, so a track never goes unnamed.
std::string trackName(XmlElement element) {
    static constexpr std::string_view names[] = {"UserName", "EffectiveName"};
    for (const XmlElement part : element.child("Name").firstKids(names)) {
        const char* const name = valueText(part);
        if (name && *name) return name;
    }
    return std::string(element.name());
}

XmlElement chainOf(XmlElement track) { return firstChild(track, LiveFormat::chainNames); }

// Takes the Drum Rack's own device, and its lanes, off the channel of the track that the rack becomes. Gives how many
// lanes went with it: its switch and its macros, which the pads do not carry.
int dropDrumRackDevice(Channel& channel) {
    // The device is recognised by the ID that stock Live devices get: the prefix followed by the
    // rack's element name.
    const std::string id = std::string(StockFX::livePrefix) + std::string(LiveFormat::drumRack);
    const auto rack = std::ranges::find(channel.plugins, id, &Plugin::pluginID);
    if (rack == channel.plugins.end()) return 0;
    // A copy of the pointer is held because the erase below removes the list's own, and the lanes
    // are then matched against this plugin.
    const PluginPtr plugin = *rack;
    std::erase(channel.plugins, plugin);
    return static_cast<int>(std::erase_if(
        channel.automation, [&](const AutomationPtr& lane) { return lane->target.plugin.lock() == plugin; }));
}

// The group that holds each track that is in one.
using Parents = std::map<Serial, TrackPtr>;

// Empty for a track at the top level, which ends the walks up through the groups below.
std::optional<Serial> parentOf(const Parents& parents, Serial track) {
    const auto parent = parents.find(track);
    return parent == parents.end() ? std::nullopt : std::optional(parent->second->serial());
}

// The tracks whose chain of groups comes back to them.
std::set<Serial> inCycles(const std::vector<Serial>& order, const Parents& parents) {
    // `settled` holds tracks whose way up has been walked, so each track is walked once however
    // many share its groups.
    std::set<Serial> settled, cyclic;
    for (const Serial track : order) {
        std::vector<Serial> path;
        std::set<Serial> onPath;
        std::optional<Serial> at = track;
        // The walk goes up from the track until it reaches the top, a settled track, or a track
        // already on this path. Only the last of these is a new cycle.
        while (at && !settled.contains(*at) && onPath.insert(*at).second) {
            path.push_back(*at);
            at = parentOf(parents, *at);
        }
        // Only the tracks from the repeated one onwards form the cycle. If 1 lies in 2, 2 in 3 and
        // 3 in 2, the path is 1, 2, 3 and the walk stops at 2, so 2 and 3 are cyclic and 1 is not.
        if (at && !settled.contains(*at)) cyclic.insert(std::ranges::find(path, *at), path.end());
        settled.insert(path.begin(), path.end());
    }
    return cyclic;
}

// How many groups deep the deepest track lies, 1 at the top level. The groups hold no cycle.
int groupDepth(const std::vector<Serial>& order, const Parents& parents) {
    // Depths already found are kept, so a later track climbs only as far as the first group with a
    // known depth. A cycle would make that climb endless, which is why nestTracks removes cycles
    // first.
    std::map<Serial, int> depths;
    int deepest = 0;
    for (const Serial track : order) {
        std::vector<Serial> up;
        std::optional<Serial> at = track;
        for (; at && !depths.contains(*at); at = parentOf(parents, *at)) up.push_back(*at);
        int depth = at ? depths.at(*at) : 0;
        // Goes back down from the outermost group. For a track A in B in C, the climb gives A, B,
        // C, and the depths become C 1, B 2 and A 3; a further track in B then starts from 2 and
        // gets 3.
        for (auto next = up.rbegin(); next != up.rend(); ++next) depths[*next] = ++depth;
        deepest = std::max(deepest, depth);
    }
    return deepest;
}

// A track delay in milliseconds, or in samples, which are kept as they are beside their milliseconds at the song's
// rate.
void readDelay(Track& track, XmlElement element, const TrackParts& parts) {
    const XmlElement setting = element.child("TrackDelay");
    const double stored = setting.dbl("Value", 0);
    const bool inSamples = setting.boolean("IsValueSampleBased", false);
    // In seconds for either kind, so that it can be compared with the limit: 441 samples at a rate
    // of 44100 give 0.01, which is stored as 10 ms.
    const double delay = inSamples ? stored / parts.sampleRate : stored / 1000;
    // A rate of 0 would make the quotient infinite or not a number; such a delay is dropped
    // without a warning, as is a delay of 0.
    if (!std::isfinite(delay) || delay == 0) return;
    if (std::abs(delay) > LiveFormat::longestTrackDelay) {
        parts.warnings.push_back(
            fmt::format("{}: track delay of {:g} ms not read (longer than Live's)", track.name, delay * 1000));
        return;
    }
    track.delay = delay * 1000;
    if (inSamples) track.delaySamples = stored;
}

// Gives how many clips lie on take lanes.
int readClips(Track& track, XmlElement element, const TrackParts& parts) {
    ClipReader& clips = parts.clips;
    // Maps the ID of each MIDI controller target on this track to its controller index. The MIDI
    // clips below get it, so it has to be filled before the first of them is read.
    ControllerTargets controllers;
    const XmlElement sequencer = chainOf(element).child("MainSequencer");
    for (const XmlElement target : sequencer.child("MidiControllers").kids()) {
        const auto index = LiveFormat::controllerTargetIndex(target.name());
        if (const auto id = target.attr("Id"); index && id) controllers[std::string(*id)] = *index;
    }
    int slot = 0;
    sequencer.forEachAlong(LiveFormat::clipSlotsPath, [&](XmlElement clipSlot) {
        // A slot without the setting counts as having a stop button; only the exceptions are
        // noted.
        if (!clipSlot.boolean("HasStop", true)) track.slotsWithoutStop.insert(slot);
        // A slot gives at most one clip, and a MIDI clip is looked for first.
        if (const XmlElement clip = clipSlot.child(LiveFormat::slotMidiClipPath)) {
            clips.midiClip(track, clip, slot, controllers);
        } else if (const XmlElement audio = clipSlot.child(LiveFormat::slotAudioClipPath)) {
            clips.audioClip(track, audio, slot);
        }
        // Empty slots are counted too, so that a clip's number is its row in the launcher.
        ++slot;
    });
    // Arrangement clips go to the same readers with an empty slot in place of a launcher row.
    sequencer.forEachAlong(LiveFormat::arrangementMidiClipsPath,
                           [&](XmlElement clip) { clips.midiClip(track, clip, {}, controllers); });
    sequencer.forEachAlong(LiveFormat::arrangementAudioClipsPath,
                           [&](XmlElement clip) { clips.audioClip(track, clip, {}); });
    // Clips on take lanes are counted but not read; other elements in the lanes are not counted.
    int takeClips = 0;
    element.forEachAlong(LiveFormat::takeLanesPath, [&](XmlElement lane) {
        for (const XmlElement clip : lane.child(LiveFormat::takeClipsPath).kids())
            takeClips += clip.name() == "MidiClip" || clip.name() == "AudioClip";
    });
    readDelay(track, element, parts);
    // A missing setting reads as 1, and a number that the table does not hold gives automatic
    // monitoring.
    track.monitoring = lookUp(LiveFormat::monitoringModes, wholeOr(numberOf(sequencer.value("MonitoringEnum")), 1))
                           .value_or(Monitoring::automatic);
    track.armed = sequencer.boolean("Recorder/IsArmed", false);
    // Only a MIDI track that readTrack turned into a summing group of pads gets here, and its
    // clips must already be on it, so this follows the reading of clips.
    if (track.stack == StackKind::summing && element.name() == LiveFormat::midiTrack) DrumRack::feedSubgroups(track);
    return takeClips;
}

// Makes the track with its channel and, for a MIDI track with a Drum Rack, its pads as children.
// Clips, sends, routing and nesting are added later by the other functions.
TrackPtr readTrack(XmlElement element, TrackKind kind, const TrackParts& parts, SetTracks& tracks) {
    auto track = std::make_shared<Track>(trackName(element), kind);
    track->channel = readChannel(element, false, parts.devices, parts.envelopes);
    track->color = liveColor(element);
    if (element.name() == LiveFormat::midiTrack) {
        if (const XmlElement rack = DrumRack::drumDevice(element)) {
            // Follows readChannel, which puts the rack on the channel like any other device. The
            // rack leaves the channel even when it has no pads, and its lost lanes are added to
            // the set's count.
            tracks.unmappedLanes += dropDrumRackDevice(*track->channel);
            track->children = parts.devices.drumChains(rack, track->name);
            // A rack without pads plays nothing, and its track stays a MIDI track that holds its clips.
            if (!track->children.empty()) {
                // The track's kind changes here, but readTracks goes on with the kind from the
                // element's name.
                track->kind = TrackKind::group;
                track->stack = StackKind::summing;
            }
        }
    }
    return track;
}

// One past the last launcher slot that holds a clip on the track or a pad of it.
int slotCount(const TrackPtr& track) {
    int count = 0;
    for (const TrackPtr& each : walk(track)) {
        // `slots` is ordered by slot number, so its last key is the highest: clips in slots 0 and
        // 4 give 5.
        if (!each->slots.empty()) count = std::max(count, each->slots.rbegin()->first + 1);
    }
    return count;
}

}  // namespace

// The first pass over the set, which the other functions build on. It fills the tracks by ID, the
// returns in their order and the counts. Whatever points from one track to another waits until
// this is done, since a track may name one that comes after it.
SetTracks readTracks(XmlElement liveSet, const TrackParts& parts) {
    SetTracks tracks;
    for (const XmlElement element : liveSet.child("Tracks").kids()) {
        const auto kind = lookUp(LiveFormat::trackElements, element.name());
        // Elements that are no kind of track are skipped.
        if (!kind) continue;
        const TrackPtr track = readTrack(element, *kind, parts, tracks);
        const std::string id(element.attr("Id").value_or(""));
        // A track without an ID gets a new one, so that several such tracks do not replace each
        // other; nothing in the set can refer to them by it.
        tracks.byId[id.empty() ? newUUID() : id] = track;
        // The envelope index is taken after the channel was read and kept with the track, since
        // the reader goes on to the next track; readSends hands it back.
        tracks.tracks.push_back({track, element, parts.envelopes.takeIndex()});
        if (*kind == TrackKind::returnTrack) tracks.returns.push_back(track);
        tracks.takeClips += readClips(*track, element, parts);
        // Counted after readClips, which fills the slots. The children are still only a rack's
        // pads here, as groups are nested later.
        tracks.slotCount = std::max(tracks.slotCount, slotCount(track));
    }
    return tracks;
}

// Reads the mixer settings, then the devices in order, and last the automation lanes, which need
// both. A track without a mixer gets a channel with its defaults and no devices.
ChannelPtr readChannel(XmlElement track, bool isMaster, DeviceReader& deviceReader, EnvelopeReader& envelopes) {
    auto channel = std::make_shared<Channel>();
    const XmlElement chain = chainOf(track);
    const XmlElement mixer = chain.child("Mixer");
    if (!mixer) return channel;
    channel->volume = numberOf(paramValue(mixer.child("Volume"))).value_or(1);
    channel->pan = numberOf(paramValue(mixer.child("Pan"))).value_or(0);
    const auto speaker = paramValue(mixer.child("Speaker"));
    // The stored switch is the speaker being on, so mute is its opposite; a missing switch means
    // not muted.
    channel->mute = speaker && *speaker != LiveFormat::trueText;
    channel->solo = mixer.boolean("SoloSink", false);

    const std::string where = isMaster ? "Main" : std::string(track.value("Name/EffectiveName").value_or(""));
    std::vector<XmlElement> devices;
    bool first = true;
    for (const FlatDevice& flat : deviceReader.flatDevices(chain.child(LiveFormat::devicesPath).kids(), where, true)) {
        const PluginPtr plugin = deviceReader.device(flat.element, track.name(), first, where);
        if (!flat.on) plugin->enabled = false;
        channel->plugins.push_back(plugin);
        devices.push_back(flat.element);
        // Stays true until a device other than a native MIDI effect has passed, so the first
        // device after the MIDI effects still counts as first. A MIDI effect, an instrument and an
        // audio effect get true, true and false.
        first = first && LiveFormat::isNativeMidiFX(flat.element.name());
    }
    // `devices` and the channel's plugins have the same length and order, so an element can be
    // matched with its plugin by position.
    envelopes.channelLanes(track, mixer, *channel, devices, isMaster);
    return channel;
}

// The second pass over the tracks, made when all the return tracks are known. It moves each kept
// envelope index out of its entry, so it can run only once for a set. Gives the number of lanes
// that nothing claimed.
int readSends(SetTracks& tracks, EnvelopeReader& envelopes) {
    int unmapped = 0;
    for (auto& [track, element, kept] : tracks.tracks) {
        envelopes.giveIndex(std::move(kept));
        size_t index = 0;
        chainOf(element).child("Mixer").forEachAlong("Sends/TrackSendHolder", [&](XmlElement holder) {
            // The holders are matched to the return tracks by position: the third holder sends to
            // the third return. Holders beyond the last return are ignored.
            if (index >= tracks.returns.size()) return;
            const XmlElement parameter = holder.child("Send");
            const double gain = numberOf(paramValue(parameter)).value_or(0);
            // The send's lowest stored level is small but not zero; the lane's values at or below
            // it become 0, as the fixed gain does below.
            const auto silenceBottom = [](double value) { return value <= LiveFormat::silentSend ? 0 : value; };
            AutomationPtr sendLane = envelopes.lane(
                element, parameter, {.kind = AutoKind::send, .send = tracks.returns[index]}, silenceBottom);
            // A silent send is left out unless it is automated, since its lane needs a send to act
            // on; it then starts from a gain of 0.
            if (gain > LiveFormat::silentSend || sendLane) {
                track->channel->sends.push_back(
                    {tracks.returns[index], gain > LiveFormat::silentSend ? gain : 0, SendMode::post});
            }
            if (sendLane) track->channel->automation.push_back(std::move(sendLane));
            ++index;
        });
        // Asked only after the channel lanes and the send lanes were looked up, so that what is
        // left over is truly unread.
        unmapped += envelopes.unmappedLanes(element);
    }
    return unmapped;
}

// "AudioOut/Main" (Master before Live 12) and "AudioOut/GroupTrack" are where a track plays by itself; "AudioOut/None"
// is Sends Only, and "AudioOut/Track.<id>/TrackIn" another track's input.
int readOutputs(const SetTracks& tracks, std::vector<std::string>& warnings) {
    int external = 0;
    for (const auto& [track, element, envelopes] : tracks.tracks) {
        const std::string_view target = chainOf(element).value("AudioOutputRouting/Target").value_or("");
        Channel& channel = *track->channel;
        if (target == LiveFormat::sendsOnlyOutput) {
            channel.sendsOnly = true;
        } else if (target.starts_with("AudioOut/External")) {
            ++external;
        } else if (target.starts_with(LiveFormat::trackOutputPrefix)) {
            const std::string_view rest = target.substr(LiveFormat::trackOutputPrefix.size());
            // From "AudioOut/Track.12/TrackIn", `rest` is "12/TrackIn" and the ID is "12"; the
            // part from the slash on is compared further below.
            const std::string_view id = rest.substr(0, rest.find('/'));
            const auto found = tracks.byId.find(id);
            if (found == tracks.byId.end() || found->second == track) continue;
            // A chain of outputs that came back to this track would never reach the main output.
            bool cycle = false;
            // Follows the outputs set so far, from the target onwards. If A already plays into B
            // and B now names A, the walk goes from A to B, which is the track itself, and B keeps
            // the main output. Since each output is set only after this check, the walk always
            // ends. Of the tracks in a ring, it is the last one read that loses its output.
            for (TrackPtr next = found->second; next && !cycle; next = next->channel->output.lock())
                cycle = next == track;
            if (cycle) {
                warnings.push_back(fmt::format("{}: its output to '{}' would come back to it; read as the main output",
                                               track->name, found->second->name));
                continue;
            }
            if (rest.substr(id.size()) != LiveFormat::trackInput) {
                warnings.push_back(fmt::format("{}: its output into a device on '{}' read as into that track",
                                               track->name, found->second->name));
            }
            channel.output = found->second;
        }
    }
    return external;
}

// "MidiIn/Track.<id>/PostFxOut" plays another track's MIDI after its MIDI effects, "/PreFxOut" before them; any other
// input comes from outside the set.
void readInputs(const SetTracks& tracks, std::vector<std::string>& warnings) {
    for (const auto& [track, element, envelopes] : tracks.tracks) {
        const XmlElement chain = chainOf(element);
        if (const XmlElement audio = chain.child("AudioInputRouting")) {
            const std::string_view target = audio.value("Target").value_or("");
            const auto input = LiveFormat::audioInputOf(target);
            // An input that comes from no track finds no source; that is a failure only where the
            // input is of the track kind, as tested below.
            const TrackPtr* found = input ? findValue(tracks.byId, input->trackId) : nullptr;
            const TrackPtr source = found ? *found : nullptr;
            if (!input || (input->source.from == AudioSource::From::track && (!source || source == track))) {
                warnings.push_back(
                    fmt::format("{}: its audio input '{}' not read: it takes the audio interface's first two inputs",
                                track->name, target));
                track->audioIn = AudioSource{};
            } else {
                track->audioIn = input->source;
                track->audioIn->track = source;
            }
        }
        const std::string_view target = chain.value("MidiInputRouting/Target").value_or("");
        // Inputs from outside the set are settled here. An empty or missing target leaves `midiIn`
        // as it is, without a warning, while an unknown one falls back to every input.
        if (!target.starts_with(LiveFormat::midiInputPrefix)) {
            if (const auto input = LiveFormat::midiInputOf(target)) {
                track->midiIn = *input;
            } else if (!target.empty()) {
                warnings.push_back(
                    fmt::format("{}: its MIDI input '{}' not read: it takes every MIDI input", track->name, target));
                track->midiIn = MidiSource{};
            }
            continue;
        }
        const std::string_view rest = target.substr(LiveFormat::midiInputPrefix.size());
        const std::string_view id = rest.substr(0, rest.find('/'));
        const auto found = tracks.byId.find(id);
        if (found == tracks.byId.end() || found->second == track) {
            warnings.push_back(
                fmt::format("{}: its MIDI input '{}' from {} not read: it takes no MIDI input", track->name, target,
                            found == tracks.byId.end() ? "a track that the set does not hold" : "itself"));
            // Listening to every input in place of one lost track would let in notes that the set
            // never gave it, so the track gets none.
            track->midiIn = MidiSource{.none = true};
            continue;
        }
        track->midiFrom = found->second;
        // "MidiIn/Track.7/PreFxOut" gives the ID "7" and then "/PreFxOut", which makes this true;
        // any other ending is read as after the effects.
        track->midiFromBeforeEffects = rest.substr(id.size()) == LiveFormat::midiBeforeEffects;
    }
}

// Settles the side-chains that were noted with a track's ID while the devices were read. This
// waits for readTracks to finish, because the source may come after the device's own track. The
// list is taken from the reader, so the source track is filled in here.
void readSideChains(const SetTracks& tracks, DeviceReader& devices, std::vector<std::string>& warnings) {
    for (const auto& [plugin, trackId, where] : devices.takeKeyedByTracks()) {
        if (const TrackPtr* source = findValue(tracks.byId, trackId)) {
            plugin->sideChain->track = *source;
            continue;
        }
        plugin->sideChain.reset();
        warnings.push_back(fmt::format(
            "'{}' on '{}': its side-chain from a track that the set does not hold not read: it is keyed by its own "
            "input",
            plugin->name, where));
    }
}

// Puts each track into its group and gives those at the top level, both in the order of the set.
// It adds to the children that tracks already have, so a second call would add them twice.
std::vector<TrackPtr> nestTracks(const SetTracks& tracks) {
    Parents parents;
    std::vector<Serial> order;
    for (const TrackEntry& entry : tracks.tracks) {
        order.push_back(entry.track->serial());
        const std::string_view id = entry.element.value("TrackGroupId").value_or("-1");
        // "-1" stands for no group. An ID that the set does not hold is treated the same, without
        // a warning.
        const auto found = id == "-1" ? tracks.byId.end() : tracks.byId.find(id);
        if (found != tracks.byId.end()) parents[entry.track->serial()] = found->second;
    }
    // Groups that hold each other would hold themselves, and vanish; such tracks stay at the top level.
    for (const Serial track : inCycles(order, parents)) parents.erase(track);
    // Comes after the cycles are gone, which groupDepth needs in order to end, and before any
    // children are added.
    checkLimit(groupDepth(order, parents), Limits::nestingDepth, "levels of groups inside each other");
    std::vector<TrackPtr> topLevel;
    for (const TrackEntry& entry : tracks.tracks) {
        const auto parent = parents.find(entry.track->serial());
        if (parent != parents.end()) {
            parent->second->children.push_back(entry.track);
        } else {
            topLevel.push_back(entry.track);
        }
    }
    return topLevel;
}

}  // namespace trell::AbletonReader

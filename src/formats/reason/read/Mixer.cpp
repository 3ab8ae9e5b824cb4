/*
 * Carries the Main Mixer's settings, cables and lanes over to the song's master, return tracks and
 * channel strips. The returns are read first, because a channel's sends point at the return tracks
 * made there. Static levels must be set before the automation is read, since each lane is
 * converted together with the present value of the strip or master it lands on. The tracks are put
 * in place last, with the returns behind those of the sequencer. A lane that finds no place is
 * counted, not reported here.
 */
#include "formats/reason/read/Mixer.h"

#include "formats/reason/format/Mixer.h"
#include "formats/reason/format/Sequencer.h"
#include "formats/reason/read/Devices.h"

namespace trell::ReasonReader {

namespace {

double volumeOf(double value) { return gainOfLevel(value); }
double panOf(double value) { return panOfValue(value); }
// Any value but 0 is a mute, so a lane gives only 0 or 1.
double muteOf(double value) { return value == 0 ? 0 : 1; }

// A Gain Tool that only sets a level: no phase, swap or mono switch, and no lane of its own.
bool onlyALevel(const Device& device, const Plugin& plugin) {
    // Automation, a bypass or missing settings rule the device out, as a fixed fader could not
    // stand for it. A switch that is absent counts as off.
    if (device.type != gainToolType || device.automated || !plugin.enabled || !plugin.stock) return false;
    const Stock::Params& params = plugin.stock->params;
    return std::ranges::all_of(std::array<std::string_view, 4>{"phase_l", "phase_r", "swap", "mono"},
                               [&](std::string_view name) { return lookUp(params, name).value_or(0) < 0.5; });
}

// Builds the return of one slot. In a cable, deviceB is the end the sound leaves and deviceA the
// end it enters. With `feeding`, `first` hangs on the master's send and the chain is followed from
// there; without it, only the device cabled into the return is known, and the chain is that one.
// The master must be set, as it is read unchecked.
Return returnTrack(int slot, int64_t first, bool feeding, const Wiring& wiring, Project& song) {
    std::vector<int64_t> chain{first};
    bool closed = !feeding;  // the chain's last device is cabled into the Master Section's return
    while (feeding) {
        const int64_t last = chain.back();
        const auto cable = std::ranges::find(wiring.cables, last, &Cable::deviceB);
        if (cable == wiring.cables.end()) break;
        const Device* device = wiring.rack.find(cable->deviceA);
        // Set before the loop is left, as the cable into the master is what ends it. Sockets come
        // in pairs, so 4 and 5 both belong to slot 2; a chain that ends in another slot's return
        // is not closed.
        if (cable->deviceA == *wiring.master) closed = cable->socketA / 2 == slot;
        // A device already in the chain ends the walk, as cables in a ring would otherwise keep it
        // running forever.
        if (!device || cable->deviceA == *wiring.master || contains(chain, cable->deviceA) ||
            isMixerChannel(device->kind)) {
            break;
        }
        chain.push_back(cable->deviceA);
    }
    const Device& head = wiring.rack.devices.at(first);
    // Slots count from 0 and names from 1: slot 0 without a device name is "FX 1".
    auto track = std::make_shared<Track>(head.name.empty() ? "FX " + std::to_string(slot + 1) : head.name,
                                         TrackKind::returnTrack);
    track->comment = head.kind;
    for (const int64_t id : chain) {
        track->channel->plugins.push_back(
            pluginOf(wiring.rack.devices.at(id), PluginRole::audioFX, track->name, &song));
    }
    Channel& strip = *track->channel;
    // A plain Gain Tool at the very end acts as the return's fader, so its gain becomes the
    // strip's volume and mute and the plug-in is removed; keeping both would apply the gain twice.
    // The chain has to reach the return, and the level is worked out before the plug-in goes.
    if (closed && onlyALevel(wiring.rack.devices.at(chain.back()), *strip.plugins.back())) {
        const ReturnLevel level = returnLevelOf(lookUp(strip.plugins.back()->stock->params, "gain").value_or(0));
        strip.volume = level.volume;
        strip.mute = level.mute;
        strip.plugins.pop_back();
    }
    return {slot, track};
}

TrackPtr returnOfSlot(const Returns& returns, int slot) {
    const auto found = std::ranges::find(returns, slot, &Return::slot);
    return found == returns.end() ? nullptr : found->track;
}

AutomationPtr laneOf(AutoKind kind, const std::vector<std::pair<int64_t, double>>& points) {
    std::vector<AutoPoint> converted;
    converted.reserve(points.size());
    for (const auto& [tick, value] : points) converted.push_back({.time = beatsOf(tick), .value = value});
    return std::make_shared<Automation>(AutoTarget{.kind = kind}, std::move(converted), std::nullopt, "reason");
}

// Whether the lane is carried: onto the master, a channel that a track took, or as the tempo.
bool mixerLane(int64_t id, const AutoLane& lane, const Wiring& wiring, const std::map<int64_t, TrackPtr>& channelTracks,
               std::optional<int64_t> songEnd, Project& song) {
    // Other lanes of the master go on to the channel search.
    if (wiring.master && id == *wiring.master && lane.parameter == MixerLane::masterLevel) {
        auto points = lanePoints(lane.clips, song.master->volume, volumeOf, songEnd);
        song.master->automation.push_back(laneOf(AutoKind::volume, points));
        return true;
    }
    const auto track = channelTracks.find(id);
    if (track == channelTracks.end()) return false;
    Channel& strip = *track->second->channel;
    if (lane.parameter == MixerLane::level) {
        strip.automation.push_back(laneOf(AutoKind::volume, lanePoints(lane.clips, strip.volume, volumeOf, songEnd)));
    } else if (lane.parameter == MixerLane::pan) {
        strip.automation.push_back(laneOf(AutoKind::pan, lanePoints(lane.clips, strip.pan, panOf, songEnd)));
    } else if (lane.parameter == MixerLane::mute) {
        strip.automation.push_back(laneOf(AutoKind::mute, lanePoints(lane.clips, strip.mute ? 1 : 0, muteOf, songEnd)));
    } else {
        // A track's lane for any other parameter is not carried, and the caller counts it.
        return false;
    }
    return true;
}

}  // namespace

Returns readMasterAndReturns(const Wiring& wiring, Project& song) {
    Returns returns;
    if (!wiring.master) return returns;
    const int64_t m = *wiring.master;
    struct Claim {
        int64_t device;
        bool feeding;
    };
    std::map<int64_t, Claim> slots;
    for (const Cable& cable : wiring.cables) {
        std::optional<Claim> candidate;
        int64_t socket = 0;
        // Sockets up to 15 make the eight slots 0 to 7. The rack is asked here, so the lookup
        // below can rely on the device being there.
        if (cable.deviceA == m && cable.deviceB != m && wiring.rack.find(cable.deviceB) && cable.socketA <= 15) {
            candidate = Claim{cable.deviceB, false};
            socket = cable.socketA;
        } else if (cable.deviceB == m && cable.deviceA != m && wiring.rack.find(cable.deviceA) && cable.socketB <= 15) {
            candidate = Claim{cable.deviceA, true};
            socket = cable.socketB;
        }
        if (!candidate || isMixerChannel(wiring.rack.find(candidate->device)->kind)) continue;
        const int64_t slot = socket / 2;
        const auto held = slots.find(slot);
        if (held == slots.end()) {
            // The first cable holds the slot, except that a device fed by the send replaces one
            // known only from the return, because only from the fed one can the whole chain be
            // followed.
            slots.emplace(slot, *candidate);
        } else if (candidate->feeding && !held->second.feeding) {
            held->second = *candidate;
        }
    }
    // The map hands out the slots in rising order, whatever the order of the cables.
    for (const auto& [slot, claim] : slots) {
        returns.push_back(returnTrack(static_cast<int>(slot), claim.device, claim.feeding, wiring, song));
    }

    const Device& master = wiring.rack.devices.at(m);
    if (const auto level = lookUp(master.big, MixerParm::masterLevel))
        song.master->volume = gainOfLevel(static_cast<double>(*level));
    for (const int64_t id : master.chain) {
        if (const Device* device = wiring.rack.find(id)) {
            song.master->plugins.push_back(pluginOf(*device, PluginRole::audioFX, "Master", &song));
        }
    }
    return returns;
}

// Level and pan come from the big parameters and keep the strip's defaults when absent; mute, solo
// and sends come from the small ones and count as off. The channel must be in the rack, as at()
// throws otherwise.
void applyChannel(Track& track, int64_t id, int64_t source, const Wiring& wiring, const Returns& returns,
                  Project& song) {
    const Device& channel = wiring.rack.devices.at(id);
    const std::vector<int64_t> inserts = channel.chain.empty() ? wiring.chainInto(id, source) : channel.chain;
    Channel& strip = *track.channel;
    if (const auto level = lookUp(channel.big, MixerParm::level))
        strip.volume = gainOfLevel(static_cast<double>(*level));
    if (const auto pan = lookUp(channel.big, MixerParm::pan)) strip.pan = panOfValue(static_cast<double>(*pan));
    strip.mute = lookUp(channel.small, MixerParm::mute).value_or(0) != 0;
    strip.solo = lookUp(channel.small, MixerParm::solo).value_or(0) != 0;
    for (const int64_t insert : inserts) {
        if (const Device* device = wiring.rack.find(insert)) {
            strip.plugins.push_back(pluginOf(*device, PluginRole::audioFX, track.name, &song));
        }
    }
    for (int slot = 0; slot < fxSends; ++slot) {
        const TrackPtr target = returnOfSlot(returns, slot);
        // A send that is off, or whose slot has no return track, is left out.
        if (lookUp(channel.small, MixerParm::sendOn(slot)).value_or(0) == 0 || !target) continue;
        const double level =
            static_cast<double>(std::max<int64_t>(lookUp(channel.small, MixerParm::sendLevel(slot)).value_or(0), 0));
        const bool pre = lookUp(channel.small, MixerParm::sendPreFader(slot)).value_or(0) != 0;
        strip.sends.push_back({target, sendGain(level), pre ? SendMode::pre : SendMode::post});
    }
}

int readMixerAutomation(const Sequencer& sequencer, const Wiring& wiring,
                        const std::map<int64_t, TrackPtr>& channelTracks, const AutoLane* tempoLane,
                        std::optional<int64_t> songEnd, Project& song) {
    int lost = 0;
    for (const SeqTrack& seq : sequencer.tracks) {
        for (const AutoLane& lane : seq.autos) {
            // The tempo lane is known by its address, so `tempoLane` must point into this same
            // sequencer and not at a copy. Empty lanes are no loss and are not counted.
            if (lane.clips.empty() || &lane == tempoLane) continue;
            if (!mixerLane(seq.device, lane, wiring, channelTracks, songEnd, song)) ++lost;
        }
    }
    return lost;
}

void placeTracks(std::vector<TrackPtr> top, Returns returns, Project& song) {
    song.tracks = std::move(top);
    std::ranges::stable_sort(returns, {}, &Return::slot);
    for (const Return& fx : returns) song.tracks.push_back(fx.track);
}

}  // namespace trell::ReasonReader

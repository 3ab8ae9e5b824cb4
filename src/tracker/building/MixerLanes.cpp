/*
 * Turns mixer volume envelopes and track pan commands into automation on the channels of the built
 * tracks. Both passes first gather points over the whole timeline, then compare them with the
 * channel's fixed value and with lanes it already has. An existing lane wins, so these passes
 * depend on running after the steps that derive lanes from notes.
 */
#include "tracker/building/MixerLanes.h"

#include "tracker/building/Envelopes.h"
#include "tracker/building/Tracks.h"
#include "tracker/model/EngineDevices.h"

namespace trell::Tracker {
namespace {

// A plugin with a gate source counts as a use of the volume just as a volume lane does.
bool volumeIsTaken(const Channel& channel) {
    return laneOfKind(channel, AutoKind::volume) ||
           std::ranges::any_of(channel.plugins, [](const PluginPtr& plugin) { return hasSource(*plugin, gateSource); });
}

void addVolumeLane(const Run& run, int track, Channel& channel, double gain) {
    std::vector<AutoPoint> points;
    int envelopes = 0;
    for (const Slot& slot : run.timeline.slots) {
        const Envelope* envelope = envelopeIn(run, slot, {track, Envelope::mixerDevice, Envelope::mixerVolume});
        if (!envelope) continue;
        ++envelopes;
        for (const AutoPoint& point : envelopePoints(*envelope, slot)) {
            // Negative envelope values are raised to silence before the scaling.
            putPoint(points, point.time, gain * (mixerVolumeMax * std::max(0.0, point.value)), point.hold);
        }
    }
    // This also holds for an empty list, so a track without envelopes leaves here and is not
    // recorded as having lost any.
    const auto changesNothing = [&](const AutoPoint& point) { return std::abs(point.value - channel.volume) <= 1e-6; };
    if (std::ranges::all_of(points, changesNothing)) return;
    if (volumeIsTaken(channel)) {
        // Records how many slots had an envelope, not how many points were dropped.
        run.rec.mixerEnvLost[track] = envelopes;
        return;
    }
    openAtZero(points, channel.volume);
    channel.automation.push_back(engineLane({.kind = AutoKind::volume}, std::move(points)));
}

// 0 is left, 128 the centre and 255 right.
double panOfCommand(double value) { return centredPan(value <= 128 ? value / 256 : (value - 128) / 254 + 0.5); }

}  // namespace

void mixerEnvelopes(const Run& run) {
    for (int index = 0; index < std::ssize(run.song.tracks); ++index) {
        const SongTrack& track = run.song.tracks[index];
        Channel* channel = run.channelOf(index);
        const Device* mixer = track.mixer();
        // The envelope replaces the mixer's volume but not the gain behind it, so headroom and
        // post volume are multiplied into each point.
        if (channel && mixer) addVolumeLane(run, index, *channel, headroomOf(run.song, track) * mixer->postVolume);
    }
}

void prePanLanes(const Run& run) {
    // The binding is a copy, so changing and moving the steps below leaves the record's own list
    // as it was.
    for (auto [track, pans] : run.rec.prePan) {
        Channel* channel = run.channelOf(track);
        if (pans.empty() || !channel || laneOfKind(*channel, AutoKind::pan)) continue;
        const Device* mixer = run.song.tracks[track].mixer();
        const double offset = mixer ? centredPan(mixer->postPan) : 0;
        // The mixer's post pan shifts every command, and the clamp keeps the sum in range. Command
        // 255 gives 127 / 254 + 0.5 = 1 before centring, and 128 gives 0.5, the centre.
        for (Step& step : pans) step.value = std::clamp(offset + panOfCommand(step.value), -1.0, 1.0);

        // Until its first pan command the track plays at its own pan.
        std::vector<AutoPoint> points = holdPoints(std::move(pans));
        if (!sameValue(points.front().value, channel->pan)) openAtZero(points, channel->pan);
        // The first value then holds from the very beginning and can double as the channel's fixed
        // pan.
        points.front().time = 0;
        channel->pan = points.front().value;
        // A single point is fully expressed by the fixed pan, so it needs no lane.
        if (points.size() > 1) channel->automation.push_back(engineLane({.kind = AutoKind::pan}, std::move(points)));
        run.rec.counts.erase(keyOf(Case::command, track, "0P"));
    }
}

}  // namespace trell::Tracker

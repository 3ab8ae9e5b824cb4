/*
 * Picks the groups that become Drum Racks and has the pads of the other drum machines split for
 * Live. `racks` must be filled before `DrumPads::split` runs, as the split's filter passes over
 * the tracks whose serials it holds.
 */
#include "formats/live/write/DrumMachines.h"

#include <fmt/format.h>

#include <algorithm>

#include "devices/sampler/DrumPads.h"
#include "formats/live/write/LiveResources.h"

namespace trell::AbletonWriter {

bool isDrumMachine(const Track& track) {
    if (track.children.empty() || track.stack == StackKind::folder) return false;
    // A nested drum machine is one chain of a machine that sums its chains; a plain group that holds one is a group
    // of tracks.
    const bool sums = track.stack == StackKind::summing;
    return std::ranges::any_of(track.children, [sums](const TrackPtr& child) {
        return child->drumPad || (sums && child->kind == TrackKind::group && !child->children.empty() &&
                                  child->stack != StackKind::folder);
    });
}

Restore decideDrumRacks(Project& song, LivePresets& presets, bool drumTracks, std::set<Serial>& racks) {
    // With `drumTracks` set no rack is chosen and no warning is given, so every drum machine is
    // left to the split.
    if (!drumTracks) {
        for (const TrackPtr& track : song.allTracks()) {
            if (!isDrumMachine(*track)) continue;
            // A missing template is reported for each machine before its own pads are examined; no
            // problem at all means the machine becomes a rack.
            const std::optional<std::string> problem =
                presets.drumRack()
                    ? DrumPads::rackProblem(*track)
                    : fmt::format("Live's Drum Rack template (Core Library/{}) was not found", drumRackDemoSet);
            if (problem) {
                song.warnings.push_back(
                    fmt::format("drum machine '{}' not written as a Drum Rack: {}", track->name, *problem));
            } else {
                racks.insert(track->serial());
            }
        }
    }
    return DrumPads::split(song, "Live", true,
                           [&racks](const Track& track) { return !racks.contains(track.serial()); });
}

}  // namespace trell::AbletonWriter

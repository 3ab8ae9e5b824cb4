#include "formats/live/write/DrumMachines.h"

#include <fmt/format.h>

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

Restore decideDrumRacks(W& writer, bool drumTracks) {
    if (!drumTracks) {
        for (const TrackPtr& track : writer.p.allTracks()) {
            if (!isDrumMachine(*track)) continue;
            const std::optional<std::string> problem =
                writer.presets.drumRack()
                    ? DrumPads::rackProblem(*track)
                    : fmt::format("Live's Drum Rack template (Core Library/{}) was not found", drumRackDemoSet);
            if (problem) {
                writer.p.warnings.push_back(
                    fmt::format("drum machine '{}' not written as a Drum Rack: {}", track->name, *problem));
            } else {
                writer.racks.insert(track->serial());
            }
        }
    }
    return DrumPads::split(writer.p, "Live", true,
                           [&writer](const Track& track) { return !writer.racks.contains(track.serial()); });
}

}  // namespace trell::AbletonWriter

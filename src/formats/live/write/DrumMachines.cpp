#include "formats/live/write/DrumMachines.h"

#include <fmt/format.h>

#include "formats/live/write/LiveResources.h"

namespace trell::AbletonWriter {
namespace {

bool holdsOwnParts(const Track& track) {
    const Channel& channel = *track.channel;
    return !channel.sends.empty() || !channel.output.expired() || !channel.automation.empty();
}

}  // namespace

bool isDrumMachine(const Track& track) {
    if (track.children.empty() || track.stack == StackKind::folder) return false;
    return std::ranges::any_of(track.children, [](const TrackPtr& child) {
        return child->drumPad ||
               (child->kind == TrackKind::group && !child->children.empty() && child->stack != StackKind::folder);
    });
}

std::optional<std::string> rackProblem(const Track& group) {
    if (!group.audioClips.empty()) return "the group holds audio clips";
    if (holdsOwnParts(group)) return "the group has sends, an output or automation of its own";
    for (const TrackPtr& child : group.children) {
        if (child->drumPad) {
            if (child->kind != TrackKind::instrument && child->kind != TrackKind::midi)
                return fmt::format("its pad '{}' is not an instrument track", child->name);
            if (!child->midiClips.empty() || !child->audioClips.empty() || !child->slots.empty())
                return fmt::format("its pad '{}' has clips of its own", child->name);
            if (holdsOwnParts(*child))
                return fmt::format("its pad '{}' has sends, an output or automation of its own", child->name);
        } else if (isDrumMachine(*child)) {
            if (auto problem = rackProblem(*child)) return problem;
        } else {
            return fmt::format("'{}' is not a pad", child->name);
        }
    }
    return std::nullopt;
}

std::function<void()> decideDrumRacks(W& writer, bool drumTracks) {
    if (drumTracks) return {};
    for (const TrackPtr& track : writer.p.allTracks()) {
        if (!isDrumMachine(*track)) continue;
        std::optional<std::string> problem;
        if (!writer.drumProto()) {
            problem = fmt::format("Live's Drum Rack template (Core Library/{}) was not found", drumRackDemoSet);
        } else {
            problem = rackProblem(*track);
        }
        if (problem) {
            writer.p.warnings.push_back(
                fmt::format("drum machine '{}' not written as a Drum Rack: {}", track->name, *problem));
        } else {
            writer.racks.insert(track->serial());
        }
    }
    return {};
}

}  // namespace trell::AbletonWriter

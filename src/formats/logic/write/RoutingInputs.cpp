/*
 * Sorts the routing of each written track into rows that name a bus and into refusals that are
 * warned about. routingInputs first keys the buses by track, then walks the instruments and after
 * them the audio tracks, taking output, sends and automation in that order. Sends come before
 * lanes because the slots they receive travel in the lane row. A folder stack keeps neither output
 * nor sends. addMasterLanes is a separate step that appends the master's row to a list of lanes
 * and warns about automation on tracks outside the two lists.
 */
#include "formats/logic/write/RoutingInputs.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/Text.h"
#include "formats/logic/format/Events.h"

namespace trell::Logic {
namespace {

bool hasClipLanes(const Track& track) {
    return std::ranges::any_of(track.midiClips, [](const MidiClipPtr& clip) { return !clip->automation.empty(); });
}

// The bus of each written stack and return that received one.
std::map<Serial, int64_t> busesOf(const TrackPlan& plan, const StackLayer& layer) {
    // The layer knows its buses by stack name, while outputs and sends point at tracks, so the
    // names are resolved once here. A stack or return without a bus gets no entry, and a lookup of
    // it comes back empty.
    std::map<Serial, int64_t> buses;
    for (const TrackPlan::Stack& stack : plan.stacks)
        if (const auto bus = layer.buses.find(plan.stackName(*stack.track)); bus != layer.buses.end())
            buses[stack.track->serial()] = bus->second;
    for (const TrackPtr& track : plan.returns)
        if (const auto bus = layer.buses.find(plan.stackName(*track)); bus != layer.buses.end())
            buses[track->serial()] = bus->second;
    return buses;
}

}  // namespace

namespace {

// A track's way to the buses: each written stack's and return's bus, by track.
class Buses {
public:
    Buses(const TrackPlan& plan, const StackLayer& layer) : buses_(busesOf(plan, layer)) {}

    std::optional<int64_t> of(const TrackPtr& track) const {
        // Callers pass a locked weak pointer straight in, so a target that no longer exists
        // arrives as null and counts as having no bus.
        if (!track) return std::nullopt;
        const auto found = buses_.find(track->serial());
        return found == buses_.end() ? std::nullopt : std::optional(found->second);
    }

private:
    std::map<Serial, int64_t> buses_;
};

void collectOutput(RoutingInputs& inputs, const TrackPtr& track, const std::string& name, bool folder,
                   const Buses& buses, const LogicExtras::Warn& warn) {
    const TrackPtr output = track->channel->output.lock();
    // No output, or one whose track is gone, is passed over without a warning.
    if (!output) return;
    const auto bus = buses.of(output);
    if (folder) {
        warn(fmt::format("output of folder stack '{}' not written: a folder has no audio path", name));
    } else if (bus && output != track) {
        inputs.outputs.emplace_back(name, *bus);
    } else {
        warn(fmt::format("output of '{}' to '{}' not written: the target is not a return or summing stack in Logic; "
                         "it goes to Stereo Out",
                         name, output->name));
    }
}

// The sends to buses, as many as a strip holds, and the slot each target's first send takes. The sends past them are
// said, and their lanes, which find no slot, are left out.
std::map<Serial, int> collectSends(RoutingInputs& inputs, const TrackPtr& track, const std::string& name, bool folder,
                                   const Buses& buses, const LogicExtras::Warn& warn) {
    std::vector<LogicExtras::SendSpec> sends;
    std::map<Serial, int> slots;
    int64_t past = 0;
    for (const Send& send : track->channel->sends) {
        const TrackPtr target = send.target.lock();
        const auto bus = buses.of(target);
        // Only sends that reach a bus count toward the limit; one that is refused takes no slot.
        if (bus && target != track && std::ssize(sends) == AutomationEvent::sendsOfStrip) {
            ++past;
        } else if (bus && target != track) {
            // Taken before the send is appended, so the size is its index. A repeated target keeps
            // its first slot: sends to A, B and A give A slot 0 and B slot 1, with three sends
            // stored.
            slots.try_emplace(target->serial(), static_cast<int>(sends.size()));
            sends.push_back({*bus, send.gain, send.mode});
        } else {
            warn(fmt::format("send on '{}' to '{}' not written: the target is not a return or summing stack in Logic",
                             name, target ? target->name : "?"));
        }
    }
    // A folder with sends past the limit also has a full list, so the folder warning below covers
    // them all.
    if (past > 0 && !folder) {
        inputs.lost.push_back(fmt::format("{} on '{}' past the {} that a Logic channel strip holds",
                                          counted(past, "send"), name, AutomationEvent::sendsOfStrip));
        warn("not written: " + inputs.lost.back());
    }
    if (!sends.empty() && folder) {
        warn(fmt::format("sends on folder stack '{}' not written: a folder has no audio path", name));
        sends.clear();
        slots.clear();
    }
    inputs.sends.emplace_back(name, std::move(sends));
    return slots;
}

}  // namespace

RoutingInputs routingInputs(const TrackPlan& plan, const StackLayer& layer, const LogicExtras::Warn& warn) {
    const Buses buses(plan, layer);
    RoutingInputs inputs;
    for (const NamedTracks* list : {&plan.instruments, &plan.audio}) {
        for (const auto& [track, name] : *list) {
            const bool folder = layer.folders.contains(name);
            collectOutput(inputs, track, name, folder, buses, warn);
            std::map<Serial, int> slots = collectSends(inputs, track, name, folder, buses, warn);
            const bool lanes = !track->channel->automation.empty();
            if (lanes && folder) {
                warn(fmt::format("automation on folder stack '{}' not written: a folder has no audio path", name));
                // The warning is given once for the track, but each lane is recorded under the
                // written name.
                for (const AutomationPtr& lane : track->channel->automation) inputs.leftOut.add(name, *lane);
            } else if (lanes || hasClipLanes(*track)) {
                inputs.lanes.push_back({name, track->channel, track, std::move(slots)});
            }
        }
    }
    return inputs;
}

void addMasterLanes(std::vector<LaneRow>& lanes, const Project& song, const TrackPlan& plan,
                    const LogicExtras::Warn& warn) {
    // This row has a null track and no send slots, so readers of the lanes must allow for both.
    if (!song.master->automation.empty()) lanes.push_back({"Stereo Out", song.master, nullptr, {}});
    // Tracks are matched by serial because the written name can differ from the track's own.
    std::set<Serial> written;
    for (const NamedTracks* list : {&plan.instruments, &plan.audio})
        for (const auto& [track, name] : *list) written.insert(track->serial());
    for (const TrackPtr& track : song.allTracks()) {
        if (written.contains(track->serial())) continue;
        if (!track->channel->automation.empty() || hasClipLanes(*track))
            warn(fmt::format("automation on '{}' not written: the track is not written to Logic", track->name));
    }
}

}  // namespace trell::Logic

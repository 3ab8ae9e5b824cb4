#include "formats/logic/write/RoutingInputs.h"

#include <fmt/format.h>

#include <algorithm>

namespace trell::Logic {
namespace {

bool hasClipLanes(const Track& track) {
    return std::ranges::any_of(track.midiClips, [](const MidiClipPtr& clip) { return !clip->automation.empty(); });
}

// The bus of each written stack and return that received one.
std::map<Serial, int64_t> busesOf(const TrackPlan& plan, const StackLayer& layer) {
    std::map<Serial, int64_t> buses;
    for (const TrackPlan::Stack& stack : plan.stacks)
        if (const auto bus = layer.buses.find(plan.stackName(*stack.track)); bus != layer.buses.end())
            buses[stack.track->serial()] = bus->second;
    for (const TrackPtr& track : plan.returns)
        if (const auto bus = layer.buses.find(track->name); bus != layer.buses.end())
            buses[track->serial()] = bus->second;
    return buses;
}

}  // namespace

RoutingInputs routingInputs(const TrackPlan& plan, const StackLayer& layer, const LogicExtras::Warn& warn) {
    const std::map<Serial, int64_t> buses = busesOf(plan, layer);
    const auto busOf = [&](const TrackPtr& track) -> std::optional<int64_t> {
        if (!track) return std::nullopt;
        const auto found = buses.find(track->serial());
        return found == buses.end() ? std::nullopt : std::optional(found->second);
    };
    RoutingInputs inputs;
    for (const NamedTracks* list : {&plan.instruments, &plan.audio}) {
        for (const auto& [track, name] : *list) {
            const Channel& channel = *track->channel;
            const bool folder = layer.folders.contains(name);
            if (const TrackPtr output = channel.output.lock()) {
                const auto bus = busOf(output);
                if (folder) {
                    warn(fmt::format("output of folder stack '{}' not written: a folder has no audio path", name));
                } else if (bus && output != track) {
                    inputs.outputs.emplace_back(name, *bus);
                } else {
                    warn(fmt::format("output of '{}' to '{}' not written: the target is not a return or summing "
                                     "stack in Logic; it goes to Stereo Out",
                                     name, output->name));
                }
            }
            std::vector<LogicExtras::SendSpec> sends;
            std::map<Serial, int> slots;
            for (const Send& send : channel.sends) {
                const TrackPtr target = send.target.lock();
                const auto bus = busOf(target);
                if (bus && target != track) {
                    slots.try_emplace(target->serial(), static_cast<int>(sends.size()));
                    sends.push_back({*bus, send.gain, send.mode});
                } else {
                    warn(fmt::format("send on '{}' to '{}' not written: the target is not a return or summing stack "
                                     "in Logic",
                                     name, target ? target->name : "?"));
                }
            }
            if (!sends.empty() && folder) {
                warn(fmt::format("sends on folder stack '{}' not written: a folder has no audio path", name));
                sends.clear();
                slots.clear();
            }
            inputs.sends.emplace_back(name, std::move(sends));
            const bool lanes = !channel.automation.empty();
            if (lanes && folder) {
                warn(fmt::format("automation on folder stack '{}' not written: a folder has no audio path", name));
            } else if (lanes || hasClipLanes(*track)) {
                inputs.lanes.push_back({name, track->channel, track, std::move(slots)});
            }
        }
    }
    return inputs;
}

void addMasterLanes(std::vector<LaneRow>& lanes, const Project& song, const TrackPlan& plan,
                    const LogicExtras::Warn& warn) {
    if (!song.master->automation.empty()) lanes.push_back({"Stereo Out", song.master, nullptr, {}});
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

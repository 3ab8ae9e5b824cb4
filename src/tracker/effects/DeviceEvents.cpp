/*
 * Collects a track's effect-column commands once, then merges them on request with the envelopes
 * of one device parameter into a single event list. `mergeEvents` lines up several such lists, so
 * that parameters which act together can be read at the same times, and `subdivide` refines the
 * ramps of one list.
 */
#include "tracker/effects/DeviceEvents.h"

#include <span>

#include "tracker/building/Envelopes.h"
#include "tracker/model/Notation.h"

namespace trell::Tracker {
namespace {

std::vector<double> eventTimes(const std::vector<Events>& parameters) {
    std::vector<double> times;
    for (const Events& events : parameters) std::ranges::transform(events, std::back_inserter(times), &AutoPoint::time);
    sortBy(times, std::identity());
    // Times that count as the same beat become one snapshot.
    times.erase(std::unique(times.begin(), times.end(), sameBeat), times.end());
    return times;
}

void takeValue(const Events& events, Snapshot& snapshot) {
    const double time = snapshot.time;
    const auto next =
        std::ranges::partition_point(events, [&](const AutoPoint& event) { return !isBefore(time, event.time); });
    // Added before the early return, so that `values` keeps one place for each parameter, in
    // order, even while it has no value.
    std::optional<double>& value = snapshot.values.emplace_back();
    if (next == events.begin()) return;
    const AutoPoint& current = *std::prev(next);
    value = current.value;
    if (current.hold || next == events.end()) return;
    // One parameter on a ramp is enough to make the whole snapshot ramp.
    snapshot.hold = false;
    // A ramp from 0 at beat 0 to 1 at beat 4 gives 0.25 at beat 1.
    if (isBefore(current.time, time))
        *value += (next->value - current.value) * (time - current.time) / (next->time - current.time);
}

}  // namespace

DeviceEvents::DeviceEvents(const Run& run, int track) : run_(run), track_(track) {
    // Visiting the slots in timeline order leaves each address's commands grouped by slot in that
    // order, which `of` relies on. The commands keep pointers to the slots.
    for (const Slot& slot : run.timeline.slots) {
        const PatternTrack* part = patternTrack(run.song, slot.pattern, track);
        if (!part) continue;
        for (const TimedLine& time : slot.lines) {
            const Line* line = findValue(part->lines, time.index);
            if (!line) continue;
            for (const auto& [command, value] : line->ecs) {
                if (!isDeviceCmd(command)) continue;
                run.rec.work.spend(Cost::line);
                const int address = hex(command, 0);
                commands_[{highDigit(address), lowDigit(address)}].push_back({&slot, time.start, hex(value, 0)});
            }
        }
    }
}

Events DeviceEvents::of(int device, int parameter) const {
    const auto* listed = findValue(commands_, std::pair(device, parameter));
    const auto commands = listed ? std::span(*listed) : std::span<const Command>();
    const auto valueOf = [&](const Command& command) {
        // A switch is on for any value from 1 up; other parameters scale, so 255 becomes 1 and 51
        // becomes 0.2.
        return parameter == switchParameter ? std::min(command.value, 1) : command.value / 255.0;
    };

    Events events;
    auto next = commands.begin();
    for (const Slot& slot : run_.timeline.slots) {
        const Envelope* envelope = envelopeIn(run_, slot, {track_, device, parameter});
        Events inSlot = envelope ? envelopePoints(*envelope, slot) : Events();
        // `next` is carried from slot to slot and never goes back, so each command is used once.
        for (; next != commands.end() && next->slot == &slot; ++next)
            inSlot.push_back({next->beat, valueOf(*next), true});
        // The envelope's points and the commands were added one after the other and have to be
        // interleaved by time.
        sortBy(inSlot, &AutoPoint::time);
        for (const AutoPoint& event : inSlot) putPoint(events, event.time, event.value, event.hold);
    }
    if (!commands.empty()) openAtZero(events, valueOf(commands.front()));
    return events;
}

int64_t DeviceEvents::uncarriedCommands() const {
    int64_t count = 0;
    for (const auto& [address, commands] : commands_) {
        // Done is decided for a whole address; for the rest, commands in slots that mute the track
        // are left out.
        if (run_.rec.parDone.contains({track_, address.first, address.second})) continue;
        count += std::ranges::count_if(commands, [&](const Command& command) { return !command.slot->mutes(track_); });
    }
    return count;
}

Events subdivide(const Events& events) {
    constexpr int pieces = 16;
    Events fine;
    for (size_t i = 0; i < events.size(); ++i) {
        fine.push_back(events[i]);
        if (events[i].hold || i + 1 == events.size()) continue;
        const double length = events[i + 1].time - events[i].time;
        const double rise = events[i + 1].value - events[i].value;
        // Starts at 1 because the ramp's first point is already in, and its end comes with the
        // next event. A ramp of 4 beats gets 15 points between, 0.25 beats apart.
        for (int piece = 1; piece < pieces; ++piece) {
            fine.push_back({events[i].time + length * piece / pieces, events[i].value + rise * piece / pieces});
        }
    }
    return fine;
}

std::vector<Snapshot> mergeEvents(const std::vector<Events>& parameters) {
    std::vector<Snapshot> snapshots;
    for (const double time : eventTimes(parameters)) {
        // Starts as a hold, which `takeValue` clears when it finds a ramp.
        Snapshot& snapshot = snapshots.emplace_back(Snapshot{time, {}, true});
        for (const Events& events : parameters) takeValue(events, snapshot);
    }
    return snapshots;
}

}  // namespace trell::Tracker

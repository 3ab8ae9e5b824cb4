/*
 * Shifts onto a track's fader the part of its sampler's volume that the written sampler cannot
 * hold, for as long as the song is being written. samplerFaderRest changes the song in place and
 * returns a function that puts the old fader and lane values back, so the caller must keep that
 * function and run it after the changed levels have been used. Only a lone sampler on an
 * instrument track is moved; with several, the excess is merely reported as a to-do. To-dos stay
 * in the song after the values are restored.
 */
#include "formats/logic/write/SamplerLevels.h"

#include <fmt/format.h>

#include <cmath>

#include "base/Numbers.h"
#include "devices/sampler/Exs.h"
#include "model/LogicTaper.h"
#include "model/Todo.h"
#include "model/WriterHolds.h"

namespace trell::Logic {
namespace {

constexpr double ownMost = Exs::mostVolume;        // dB, what its volume holds; its zones add the excess
constexpr double mostExcess = Exs::mostZoneBoost;  // dB above that
constexpr double highest = ownMost + mostExcess;
// Decibel differences up to this size count as floating-point noise.
constexpr double nothing = 1e-9;
// Slightly more than one half, so that an exact half still passes as a rounding remainder after
// floating-point error.
constexpr double roundingRest = 0.500000001;  // dB, the most that rounding to whole decibels leaves

struct SavedLane {
    AutomationPtr lane;
    std::vector<AutoPoint> points;
    std::optional<double> defaultValue;
};
struct SavedChannel {
    ChannelPtr channel;
    double volume;
    std::vector<SavedLane> lanes;
};

// The lanes are shared pointers, so scaling points through this list changes the channel's own
// automation.
std::vector<AutomationPtr> volumeLanes(const Channel& channel) {
    std::vector<AutomationPtr> lanes;
    for (const AutomationPtr& lane : channel.automation)
        if (lane->target.kind == AutoKind::volume) lanes.push_back(lane);
    return lanes;
}

void addTodo(Project& song, const Track& track, std::string problem, std::string action) {
    Todo::add(song, {.track = track.name,
                     .kind = "instrument",
                     .what = "Sampler volume",
                     .problem = std::move(problem),
                     .action = std::move(action)});
}

// Several samplers on one track share its fader, so none of them can have it.
void reportSeveral(Project& song, const Track& track, const std::vector<SamplerPtr>& samplers) {
    // Stays empty when no sampler has a finite volume. The loudest one decides: volumes 3 and 5 dB
    // above the highest level give 5.
    std::optional<double> excess;
    for (const SamplerPtr& sampler : samplers) {
        if (std::isfinite(sampler->volume))
            excess = std::max(excess.value_or(sampler->volume - highest), sampler->volume - highest);
    }
    if (!excess || *excess <= nothing) return;
    addTodo(song, track,
            fmt::format("{} samplers on this track; Logic's sampler volume stops at {:+.0f} dB, so {:.1f} dB above it "
                        "is not played",
                        samplers.size(), highest, std::min(*excess, mostExcess)),
            "Raise the track's fader or the sample's own level by hand.");
}

// The decibels of a lone sampler's volume that go onto the fader; none when it keeps them all.
std::optional<double> restOf(const Sampler& sampler) {
    const double volume = sampler.volume;
    // Signed: if 3.3 dB were written as 3 with no zone boost, the rest would be 0.3, and 3.7
    // written as 4 would leave -0.3, which lowers the fader.
    const double rest = volume - (Exs::writtenVolume(sampler) + Exs::zoneBoost(sampler));
    if (std::abs(rest) < nothing) return std::nullopt;
    // Beyond a rounding remainder only a level above +102 dB moves; one below -96 dB stays at -96 dB.
    if (std::abs(rest) > roundingRest && volume <= ownMost) return std::nullopt;
    return rest;
}

std::optional<SavedChannel> moveOntoFader(Project& song, const Track& track, const Sampler& sampler) {
    const std::optional<double> rest = restOf(sampler);
    if (!rest) return std::nullopt;
    // Only a raise is capped; a negative rest passes unchanged.
    const double step = std::min(*rest, mostExcess);
    const double factor = gainFromDB(step);
    Channel& channel = *track.channel;
    const std::vector<AutomationPtr> lanes = volumeLanes(channel);
    // The loudest linear gain that the fader or a point of its volume automation reaches, before
    // the change.
    double peak = channel.volume;
    for (const AutomationPtr& lane : lanes)
        for (const AutoPoint& point : lane->points) peak = std::max(peak, point.value);
    // This only reports the loss; the full factor is still applied below. A peak of zero stays
    // silent and has no finite decibel value, so it is left out. With the peak 2 dB under the
    // fader's top, a step of 3 dB loses 1 dB. With the peak already 1 dB over, the sum is 4 dB,
    // but the loss is held to the 3 dB that came from the sampler.
    if (*rest > 0 && peak > 0 && aboveFader(factor * peak, LogicTaper::topGain())) {
        addTodo(
            song, track,
            fmt::format("the sampler's volume above {:+.0f} dB (or its rounding) went onto the track's fader, which "
                        "stops at {:+.0f} dB: {:.1f} dB of it is not played",
                        highest, LogicTaper::topDB, std::min(step + dbFromGain(peak) - LogicTaper::topDB, step)),
            "Raise the sample's own level, or lower the other tracks, by hand.");
    }
    // Must be taken before the first multiplication, as it is the only copy of the old values.
    SavedChannel saved{track.channel, channel.volume, {}};
    channel.volume *= factor;
    // Points and default take the same factor as the fader, so the shape of the automation is
    // kept.
    for (const AutomationPtr& lane : lanes) {
        saved.lanes.push_back({lane, lane->points, lane->defaultValue});
        for (AutoPoint& point : lane->points) point.value *= factor;
        if (lane->defaultValue) *lane->defaultValue *= factor;
    }
    return saved;
}

}  // namespace

std::function<void()> samplerFaderRest(Project& song) {
    std::vector<SavedChannel> changed;
    for (const TrackPtr& track : song.allTracks()) {
        if (track->kind != TrackKind::instrument) continue;
        std::vector<SamplerPtr> samplers;
        for (const PluginPtr& plugin : track->channel->plugins)
            if (plugin->sampler) samplers.push_back(plugin->sampler);
        if (samplers.size() > 1) {
            reportSeveral(song, *track, samplers);
        } else if (samplers.size() == 1 && std::isfinite(samplers.front()->volume)) {
            if (auto saved = moveOntoFader(song, *track, *samplers.front())) changed.push_back(std::move(*saved));
        }
    }
    // Backwards, so that a channel or lane that two tracks share ends as it began.
    return [changed = std::move(changed)] {
        // If a shared channel at gain 1 is doubled twice, the saved values are 1 and 2; restoring
        // 2 and then 1 ends at 1.
        for (auto each = changed.rbegin(); each != changed.rend(); ++each) {
            each->channel->volume = each->volume;
            for (const SavedLane& lane : each->lanes) {
                lane.lane->points = lane.points;
                lane.lane->defaultValue = lane.defaultValue;
            }
        }
    };
}

}  // namespace trell::Logic

/*
 * Chooses the source's and the target's pan law for each track and the master, and converts the
 * channels where they differ. convertChannel handles the pan lanes first and the fixed pan after
 * them. In convertLane the order matters: points are added and the volume is compensated while the
 * lane still holds source positions, and the positions are converted after that. The faders are
 * fitted last, since compensation can raise levels.
 */
#include "passes/panlaw/PanLaw.h"

#include <cmath>

#include "base/Collections.h"
#include "passes/panlaw/PanLanes.h"

namespace trell::PanLaw {
namespace {

bool isMonoAudio(const Track* track) {
    return track && track->kind == TrackKind::audio && track->channel->audioChannels == 1;
}

// In these two the track is null for the master. Logic pans a mono audio track, which it reads and writes as one,
// by the mono law.
std::optional<Law> targetLaw(DAWFormat format, const Track* track) {
    switch (format) {
        case DAWFormat::ableton: return Law::sincos;
        case DAWFormat::dawproject: return Law::bitwig;
        case DAWFormat::reason: return Law::mono3;
        case DAWFormat::logic:
            if (isMonoAudio(track)) return Law::mono3;
            // The master has no track and so takes the plain law.
            return track && track->kind == TrackKind::instrument ? Law::logicInst : Law::logic;
        default: return std::nullopt;
    }
}

std::optional<Law> sourceLaw(const Project& song, const Track* track) {
    const std::optional<DAWFormat> format = song.sourceFormat;
    if (!format) return std::nullopt;
    // These sources share one law, which targetLaw does not return for any format.
    if (format == DAWFormat::renoise || contains(DAWFormats::trackers, *format)) return Law::sqrt;
    return targetLaw(*format, track);
}

void convertLane(Channel& channel, Automation& pan, Law from, Law to) {
    // Uses the lane laws because it judges the movement between points. The values at the points
    // are converted with the laws as given.
    subdivide(pan, laneLaw(from), laneLaw(to));

    const auto scale = [&](double value) { return convert(value, from, to).scale; };
    const auto changesLevel = [&](double value) { return std::abs(scale(value) - 1) > 1e-9; };
    // The start value counts too, as it plays before the first point. If no scale differs from 1,
    // the volume lane is not rebuilt.
    if (std::ranges::any_of(pan.points, changesLevel, &AutoPoint::value) || changesLevel(pan.startValue())) {
        compensate(channel, pan, scale);
    }

    const auto move = [&](double& value) { value = round9(convert(value, from, to).position); };
    for (AutoPoint& point : pan.points) move(point.value);
    if (pan.defaultValue) move(*pan.defaultValue);

    prune(pan, Pruning::straightOnly);
    // Runs even if the volume was not compensated, so points without effect also leave an
    // untouched volume lane.
    if (const AutomationPtr volume = firstVolumeLane(channel)) prune(*volume, Pruning::all);
}

}  // namespace

int apply(Project& song, const WriterHolds& target) {
    int changed = 0;
    const auto visit = [&](const Track* track, Channel& channel) {
        const auto from = sourceLaw(song, track);
        const auto to = targetLaw(target.format, track);
        // An unknown law on either side leaves the channel as it is.
        if (from && to && from != to) changed += convertChannel(channel, *from, *to);
    };
    for (const TrackPtr& track : song.allTracks()) visit(track.get(), *track->channel);
    visit(nullptr, *song.master);
    fitFader(song, target);
    return changed;
}

bool convertChannel(Channel& channel, Law from, Law to) {
    // A copy, because compensate adds lanes to channel.automation or removes them while the loop
    // runs.
    std::vector<AutomationPtr> panLanes = channel.automation;
    std::erase_if(panLanes,
                  [](const AutomationPtr& lane) { return lane->target.kind != AutoKind::pan || lane->points.empty(); });
    for (const AutomationPtr& lane : panLanes) convertLane(channel, *lane, from, to);

    const auto [position, scale] = convert(channel.pan, from, to);
    // Compared before the pan is overwritten below. A channel with a pan lane that has points
    // counts as changed in any case.
    const bool changed = !panLanes.empty() || round9(position) != channel.pan || scale != 1;
    channel.pan = round9(position);
    // With pan lanes, compensate has already brought the scale into the volume, and a second one
    // would apply it twice.
    if (panLanes.empty()) channel.volume *= scale;
    return changed;
}

}  // namespace trell::PanLaw
